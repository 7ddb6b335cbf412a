/*
 * Paints a rounded panel pixel by pixel, using the distance from each pixel centre to the outline.
 * That one distance drives both the soft outer edge and the blend from border to fill.
 */
#include "engine/render/Shapes.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
std::uint8_t lerp8(std::uint8_t a, std::uint8_t b, float t) {
    // b - a is computed as int, so it may be negative; t within 0..1 keeps the result in byte
    // range.
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}
}  // namespace

SurfacePtr makeRoundedRect(int width, int height, const PanelLook& look) {
    width = std::clamp(width, 1, 4096);
    height = std::clamp(height, 1, 4096);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    // Capping the radius at half the shorter side keeps the corner arcs from overlapping; at the
    // cap the short ends become half circles.
    const float r = std::clamp(static_cast<float>(look.radius), 0.0f, std::min(width, height) * 0.5f);
    const float bw = static_cast<float>(std::max(0, look.borderWidth));
    const float hw = width * 0.5f, hh = height * 0.5f;
    auto* px = static_cast<std::uint8_t*>(s->pixels);
    for (int y = 0; y < height; ++y) {
        float t = height > 1 ? static_cast<float>(y) / (height - 1) : 0.f;
        Color fill{lerp8(look.top.r, look.bottom.r, t), lerp8(look.top.g, look.bottom.g, t),
                   lerp8(look.top.b, look.bottom.b, t), lerp8(look.top.a, look.bottom.a, t)};
        // a soft highlight along the top edge makes panels read as raised
        float shine = std::max(0.f, 1.f - y / std::max(1.f, r * 1.5f)) * 0.25f;
        for (int x = 0; x < width; ++x) {
            // signed distance to the rounded rectangle (negative inside)
            float qx = std::fabs(x + 0.5f - hw) - (hw - r), qy = std::fabs(y + 0.5f - hh) - (hh - r);
            float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
            float d = outside + std::min(std::max(qx, qy), 0.f) - r;
            // Coverage falls from 1 to 0 across one pixel centred on the outline: d = -0.5 gives
            // 1, 0 gives 0.5 and 0.5 gives 0.
            float cover = std::clamp(0.5f - d, 0.f, 1.f);
            // The inner border edge gets the same one-pixel ramp. With width 4, d = -4.5 is pure
            // fill and d = -3.5 pure border.
            float borderMix = bw > 0 ? std::clamp(d + bw + 0.5f, 0.f, 1.f) : 0.f;
            Color c{lerp8(fill.r, look.border.r, borderMix), lerp8(fill.g, look.border.g, borderMix),
                    lerp8(fill.b, look.border.b, borderMix), lerp8(fill.a, look.border.a, borderMix)};
            if (borderMix < 1) {
                c.r = lerp8(c.r, 255, shine * (1 - borderMix));
                c.g = lerp8(c.g, 255, shine * (1 - borderMix));
                c.b = lerp8(c.b, 255, shine * (1 - borderMix));
            }
            // Rows are stepped by pitch because SDL may pad them beyond width * 4 bytes.
            std::uint8_t* p = px + y * s->pitch + x * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
            // Coverage scales alpha alone; the colour stays unmultiplied, as SDL's ordinary blend
            // mode expects.
            p[3] = static_cast<std::uint8_t>(std::lround(c.a * cover));
        }
    }
    return SurfacePtr(s);
}

}  // namespace engine
