#pragma once
// Shared drawing pieces so every asset has the same outlines, shading and materials.
#include <cstdint>
#include <random>
#include <string>

#include "Canvas.h"

namespace artgen {

// Deterministic random source for one asset: the seed is derived from its name.
std::mt19937 rngFor(const std::string& name, uint32_t salt = 0);
float frand(std::mt19937& r, float a, float b);

Paint goldPaint(float y0, float y1);
Paint brassPaint(float y0, float y1);
Paint vertical(float y0, float y1, Color top, Color bottom);

// A gold medal with rim, inner ring and an embossed shell star.
void medal(Canvas& c, float cx, float cy, float r, float spin = 1.f);
void bubble(Canvas& c, float cx, float cy, float r, float opacity = 1.f);
// Brass frame: a rounded band with bevel and rivets.
void brassFrame(Canvas& c, Box b, float radius, float thickness, bool rivets = true);
// Translucent deep-blue glass panel with a gold trim.
void panel(Canvas& c, Box b, float radius, Color base);
// Glossy pill button with lettering.
void button(Canvas& c, Box b, Color base, const std::string& label, float textSize);
void sparkle(Canvas& c, float cx, float cy, float r, Color col, float opacity = 1.f);
void lightRays(Canvas& c, float originX, float originY, int count, float spread, float opacity, uint32_t seed);
void seaweed(Canvas& c, float baseX, float baseY, float height, float sway, Color col);
void coralFan(Canvas& c, float cx, float baseY, float size, Color col, uint32_t seed);
// Sandy floor with pebbles and shells from the bottom edge up to `topY`.
void seabed(Canvas& c, float topY, Color sandTop, Color sandLow, uint32_t seed);

struct FishLook {
    Color body, belly, fin, stripe;
    float bodyH = 0.5f;      // height relative to length
    int stripes = 2;
    int pattern = 0;         // 0 stripes, 1 spots, 2 plain with big fin
    float tailSize = 0.35f;
};
FishLook fishLookFor(int index);
// A fish facing right, centred on (cx, cy), `len` pixels long. `tail` -1..1 bends the tail;
// `squash` 1..-1 scales x for the turn animation (negative shows the other side).
void fish(Canvas& c, const FishLook& look, float cx, float cy, float len, float tail, float squash = 1.f);

}  // namespace artgen
