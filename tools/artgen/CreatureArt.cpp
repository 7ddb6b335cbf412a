// Preview creatures: plankton, jellyfish, mermaid swimmers and front shows, sharks,
// dolphins, the glass crack and the two dragons. Strip timings match the creature
// timelines (a show ends when its state has played once).
#include <cmath>

#include "ArtJobs.h"
#include "AssetWriter.h"
#include "GameTables.h"
#include "Motifs.h"
#include "Palette.h"

namespace artgen {
namespace {

// Used with f / n * 2 * kPi in the looping strips: dividing by the frame count n, not n - 1, means
// the frame after the last would equal the first, so the loop closes without a doubled frame.
constexpr float kPi = 3.14159265f;
std::string cat(const std::string& n) { return "catalogue/yesi/" + n; }

// `v` picks the colour and the body, and must be 0 to 2 because it indexes `cols` unchecked.
void plankton(AssetWriter& w, int v) {
    // Shown at 40 to 200 px (the template's 40 px times a scale of 1 to 5), so each frame is
    // drawn at the largest size, 200 px: the big ones stay crisp and the small ones are only
    // ever scaled down. Coordinates below are in a 128-unit design, `u` pixels each.
    constexpr int kPx = 200;
    // 200 / 128 = 1.5625 px per unit, so the centre at 64 units lands on pixel 100. Every length
    // has to be multiplied by `u`, or it stops scaling with `kPx`.
    constexpr float u = kPx / 128.f;
    Color cols[3] = {pal::aqua, hex(0xb0ff80), hex(0xffb0f0)};
    std::vector<Canvas> frames;
    for (int f = 0; f < 8; ++f) {
        Canvas c(kPx, kPx);
        // `k` runs 0.5, 1, 0.5, 0 at frames 0, 2, 4 and 6, and drives the glow, the body height
        // and the cilia together.
        const float k = 0.5f + 0.5f * std::sin(f / 8.f * 2 * kPi), cx = 64 * u, cy = 64 * u;
        c.glow(circle(cx, cy, 22 * u), (16 + 6 * k) * u, withAlpha(cols[v], 0.35f + 0.2f * k));
        Shape body = v == 1 ? star(cx, cy, 30 * u, 14 * u, 6, f * 7.5f) : ellipse(cx, cy, (24 + 3 * v) * u, (17 + k * 5) * u);
        c.piece(body, radial({cx - 8 * u, cy - 8 * u}, 40 * u, {{0, lighten(cols[v], 0.7f)}, {1, cols[v]}}), pal::outline, 3 * u, 0.3f);
        if (v != 1)
            for (int i = 0; i < 5; ++i) {  // little cilia around the rim
                float a = f * 0.2f + i * 2 * kPi / 5;
                // The ring of dots sits 6 units outside the body sideways (30 against 24, both
                // plus 3 * v) and 4 to 5 units above and below, so a change to the ellipse radii
                // needs the same change here.
                c.fill(circle(cx + std::cos(a) * (30 + 3 * v) * u, cy + std::sin(a) * (22 + 4 * k) * u, 3.5f * u),
                       withAlpha(lighten(cols[v], 0.5f), 0.9f));
            }
        c.fill(circle(cx - 7 * u, cy - 5 * u, 5 * u), pal::white);
        c.fill(circle(cx - 6 * u, cy - 4 * u, 2.5f * u), pal::outline);
        frames.push_back(std::move(c));
    }
    // Eight frames at 8 fps make the 1.0 s given for the state; the three values have to change
    // together.
    w.strip(cat("PlanktonSprite" + std::to_string(v)), frames, 8, true, {{"Drift", 0, 7, true, 1.0f}});
}

// `v` only selects the colour and must be 0 to 3.
void jelly(AssetWriter& w, int v) {
    Color cols[4] = {hex(0xff8fd0), hex(0x8fd0ff), hex(0xc0a0ff), hex(0xffd080)};
    std::vector<Canvas> frames;
    for (int f = 0; f < 10; ++f) {
        Canvas c(96, 140);
        float k = std::sin(f / 10.f * 2 * kPi);
        // Width and height move against each other, as in a swimming stroke: at k = 1 the bell is
        // 43 wide and 26 high, at k = -1 it is 33 and 34.
        float bw = 38 + 5 * k, bh = 30 - 4 * k;
        // Tentacles go down first so that the bell, drawn later, covers their upper ends.
        for (int t = 0; t < 5; ++t) {
            float x = 48 - 24 + t * 12.f;
            std::vector<Vec> pts;
            // Nine points, 10 px apart, form one tentacle. Adding `t` to the phase keeps the five
            // from swaying in step, and `- k * 4` lifts them as the bell flattens.
            for (int i = 0; i <= 8; ++i) pts.push_back({x + std::sin(i * 0.8f + f * 0.6f + t) * 5, 50 + i * 10.f - k * 4});
            // The radius tapers from 2.05 at the first segment to 1.0 at the eighth. More than 14
            // segments would drive it below zero.
            for (size_t i = 1; i < pts.size(); ++i) c.fill(capsule(pts[i - 1], pts[i], 2.2f - i * 0.15f), withAlpha(cols[v], 0.7f));
        }
        // The rectangle cuts the ellipse flat at y = 56, just below its centre at 50. At its
        // tallest the ellipse has a vertical radius of 34 + 14 = 48, so its top is at y = 2, still
        // on the canvas.
        Shape bell = intersect(ellipse(48, 50, bw, bh + 14), roundRect(0, 0, 96, 56, 0));
        c.glow(bell, 12, withAlpha(cols[v], 0.4f));
        c.fill(bell, radial({48, 40}, bw, {{0, withAlpha(lighten(cols[v], 0.6f), 0.9f)}, {1, withAlpha(cols[v], 0.75f)}}));
        c.stroke(bell, 2, withAlpha(darken(cols[v], 0.4f), 0.8f));
        c.fill(ellipse(38, 34, 10, 5), withAlpha(pal::white, 0.6f));
        frames.push_back(std::move(c));
    }
    w.strip(cat("HepariSprite" + std::to_string(v)), frames, 8, true, {{"Swim", 0, 9, true, 1.25f}});
}

// A mermaid facing right; `pose` bends the tail, `arm` raises the arm.
void mermaid(Canvas& c, float cx, float cy, float s, int v, float pose, float arm) {
    // `v` must be 0 to 2 for both colour tables. All offsets are multiplied by `s`, so the same
    // figure serves the small swim frames and the large show.
    Color tail[3] = {hex(0x20c0a0), hex(0x8a5cff), hex(0xff6a9a)};
    Color hair[3] = {hex(0xff8a3a), hex(0xffe070), hex(0x5a3a2a)};
    std::vector<Vec> spine;
    // The sway grows with `i`: zero at the first point, which keeps the tail joined to the body,
    // and up to 12.6 * s at the last. `pose` is a phase in radians, so 2 * kPi is one full beat.
    for (int i = 0; i < 8; ++i) spine.push_back({cx - i * 12 * s, cy + 10 * s + std::sin(i * 0.6f + pose) * i * 1.8f * s});
    for (size_t i = 1; i < spine.size(); ++i) c.fill(capsule(spine[i - 1], spine[i], (14 - i * 1.3f) * s), vertical(cy - 10 * s, cy + 30 * s, lighten(tail[v], 0.2f), darken(tail[v], 0.3f)));
    // The fin hangs on the last spine point and so follows the tail without a pose of its own.
    Vec e = spine.back();
    Shape fin = polygon({{e.x, e.y}, {e.x - 26 * s, e.y - 18 * s}, {e.x - 18 * s, e.y}, {e.x - 26 * s, e.y + 18 * s}});
    c.fill(fin, lighten(tail[v], 0.25f));
    c.stroke(fin, 2 * s, darken(tail[v], 0.6f));
    Shape torso = capsule({cx + 4 * s, cy + 6 * s}, {cx + 16 * s, cy - 18 * s}, 10 * s);
    c.fill(torso, vertical(cy - 28 * s, cy + 10 * s, hex(0xffe0c8), hex(0xf0b890)));
    c.fill(ellipse(cx + 14 * s, cy - 14 * s, 9 * s, 5 * s), tail[v]);
    // y grows downwards, so subtracting raises the hand: by 4 * s at arm = 0.2 and 20 * s at arm =
    // 1.
    c.fill(capsule({cx + 18 * s, cy - 16 * s}, {cx + 34 * s, cy - 16 * s - arm * 20 * s}, 3.5f * s), hex(0xf6c8a4));
    c.fill(circle(cx + 20 * s, cy - 36 * s, 12 * s), hex(0xffe0c8));
    // Hair is painted over the head, so the second circle is cut out of it to leave the face open;
    // the eye drawn below falls inside that opening.
    c.fill(subtract(circle(cx + 16 * s, cy - 40 * s, 15 * s), circle(cx + 24 * s, cy - 33 * s, 10 * s)), hair[v]);
    c.fill(capsule({cx + 8 * s, cy - 38 * s}, {cx - 10 * s, cy - 14 * s + pose * 3 * s}, 6 * s), hair[v]);
    c.fill(circle(cx + 26 * s, cy - 37 * s, 2 * s), pal::outline);
    c.fill(circle(cx + 28 * s, cy - 31 * s, 2 * s), withAlpha(pal::pink, 0.8f));
    c.stroke(torso, 1.5f * s, withAlpha(hex(0x8a4a2a), 0.5f));
}

void girls(AssetWriter& w, int v) {
    std::vector<Canvas> frames;
    for (int f = 0; f < 10; ++f) {
        Canvas c(200, 140);
        mermaid(c, 110, 80, 1.3f, v, f / 10.f * 2 * kPi, 0.2f);
        frames.push_back(std::move(c));
    }
    w.strip(cat("GirlSwimSprite" + std::to_string(v)), frames, 10, true, {{"Swim", 0, 9, true, 1.0f}});
    // Front show: the mermaid glides in large, waves, and fades (3 s, played once).
    frames.clear();
    // Dividing by 17 makes the last of the 18 frames land exactly on t = 1, where the alpha is 0.
    // A loop would divide by 18, but this strip plays once and has to end empty.
    for (int f = 0; f < 18; ++f) {
        Canvas c(360, 320);
        float t = f / 17.f, a = t < 0.2f ? t / 0.2f : (t > 0.85f ? (1 - t) / 0.15f : 1.f);
        // The figure is drawn opaque on its own canvas and faded as one picture further down.
        // Fading each part separately would let the overlapping tail, torso and hair show through
        // one another.
        Canvas m(360, 320);
        c.glow(circle(180, 160, 90), 60, withAlpha(pal::aqua, 0.3f * a));
        // Over the show the tail makes two full beats, and the arm, as an absolute sine, goes up
        // and down three times without dropping below its rest position.
        mermaid(m, 180, 190, 3.0f, v, t * 4 * kPi, std::fabs(std::sin(t * 3 * kPi)));
        // The fmod wraps each bubble's climb at 300 px, so it restarts at the bottom; the 70 px
        // offsets spread the five out. Radii are 6, 9, 12, 6, 9.
        for (int i = 0; i < 5; ++i) bubble(m, 60 + i * 60.f, 300 - std::fmod(t * 400 + i * 70, 300.f), 6 + i % 3 * 3);
        c.drawCanvas(m, 0, 0, a);
        frames.push_back(std::move(c));
    }
    w.strip(cat("GirlFrontSprite" + std::to_string(v)), frames, 6, false, {{"Show", 0, 17, false, 3.0f}});
}

// Everything is placed relative to (cx, cy), with the nose to the right at 0.55 * L and the tail
// fin reaching 0.85 * L to the left. `tail` shifts only the fin's outer points, so its root stays
// on the body.
void sharkBody(Canvas& c, float cx, float cy, float s, float tail, Color top, Color belly, bool dolphin) {
    float L = 150 * s;
    Shape tailS = polygon({{cx - L * 0.55f, cy}, {cx - L * 0.85f, cy - 34 * s + tail * 10 * s}, {cx - L * 0.72f, cy + tail * 6 * s}, {cx - L * 0.85f, cy + 30 * s + tail * 10 * s}});
    Shape dors = polygon({{cx - 10 * s, cy - 24 * s}, {cx - 26 * s, cy - (dolphin ? 44 : 60) * s}, {cx + 18 * s, cy - 24 * s}});
    Shape pec = polygon({{cx + 10 * s, cy + 14 * s}, {cx - 14 * s, cy + 42 * s}, {cx + 24 * s, cy + 18 * s}});
    // Six points make two curves: nose to tail along the back, then tail to nose along the belly,
    // closed by the join to the first point.
    Shape body = bezierShape({{cx + L * 0.55f, cy + (dolphin ? 4 : 0) * s}, {cx + L * 0.45f, cy - 36 * s}, {cx - L * 0.3f, cy - 30 * s},
                              {cx - L * 0.6f, cy}, {cx - L * 0.3f, cy + 28 * s}, {cx + L * 0.4f, cy + 30 * s}}, 14);
    // Fins come before the body, which then hides the edges where they join it.
    for (auto* sh : {&tailS, &dors, &pec}) {
        c.fill(*sh, top);
        c.stroke(*sh, 2.5f * s, pal::outline);
    }
    c.shadow(body, 8 * s, {0, 0, 0.05f, 0.3f}, 0, 6 * s);
    c.fill(body, vertical(cy - 30 * s, cy + 30 * s, lighten(top, 0.15f), top));
    // Intersecting with the body keeps the belly colour inside the silhouette; the outline is
    // stroked afterwards so that neither patch covers it.
    c.fill(intersect(body, ellipse(cx + 10 * s, cy + 22 * s, L * 0.5f, 16 * s)), belly);
    c.fill(intersect(body, ellipse(cx, cy - 18 * s, L * 0.4f, 8 * s)), withAlpha(pal::white, 0.25f));
    c.stroke(body, 3 * s, pal::outline);
    // The snout is filled after the outline and hides it at the nose, so no line separates snout
    // and head.
    if (dolphin) c.fill(capsule({cx + L * 0.5f, cy + 4 * s}, {cx + L * 0.62f, cy + 6 * s}, 6 * s), top);
    c.fill(circle(cx + L * 0.32f, cy - 6 * s, 5 * s), pal::outline);
    c.fill(circle(cx + L * 0.33f, cy - 8 * s, 1.6f * s), pal::white);
    if (!dolphin)
        for (int i = 0; i < 3; ++i) c.stroke(capsule({cx + L * 0.16f - i * 7 * s, cy - 4 * s}, {cx + L * 0.14f - i * 7 * s, cy + 10 * s}, 0.1f), 2 * s, withAlpha(pal::outline, 0.6f));
    else c.stroke(bezierShape({{cx + L * 0.42f, cy + 14 * s}, {cx + L * 0.46f, cy + 18 * s}, {cx + L * 0.52f, cy + 16 * s}}, 6), 1.5f * s, pal::outline);
}

void bigSwimmer(AssetWriter& w, bool dolphin, int v) {
    // The show: the creature charges at the glass (4 s), or the short variant (0.5 s).
    bool shortEnd = v >= 2;
    // Variants 0 and 1 get 24 frames over 4 s, which is 6 fps; 2 and 3 get 6 frames over 0.5 s,
    // which is 12 fps. The rate is derived as n / dur when the strip is written.
    int n = shortEnd ? 6 : 24;
    float dur = shortEnd ? 0.5f : 4.0f;
    Color top = dolphin ? (v % 2 ? hex(0x5aa0e0) : hex(0x7ab8f0)) : (v % 2 ? hex(0x5a6e86) : hex(0x7a8aa0));
    std::vector<Canvas> frames;
    for (int f = 0; f < n; ++f) {
        Canvas c(420, 260);
        float t = float(f) / (n - 1);
        // Squaring `t` makes the growth speed up towards the end: 0.6 at the start, 0.85 halfway,
        // 1.6 at the last frame. At 1.6 the tail fin reaches 204 px left of the centre at 210, so
        // a larger scale would soon be clipped.
        float scale = shortEnd ? 1.2f : 0.6f + 1.0f * t * t;
        sharkBody(c, 210, 130, scale, std::sin(f * 1.1f), top, hex(0xf0f4f8), dolphin);
        frames.push_back(std::move(c));
    }
    std::string name = dolphin ? "DolphinSprite" : "SharkSprite";
    w.strip(cat(name + std::to_string(v)), frames, n / dur, false, {{dolphin ? "Dolphin" : "Shark", 0, n - 1, false, dur}});
}

void glassCrack(AssetWriter& w) {
    Canvas c(240, 240);
    // The cracks depend on the order of the draws from this source; adding or moving a frand call
    // changes the ones after it.
    auto r = rngFor("crack");
    c.glow(circle(120, 120, 10), 16, withAlpha(pal::white, 0.6f));
    for (int i = 0; i < 11; ++i) {
        // Rays start 0.57 rad apart with at most 0.2 rad of jitter each, so neighbouring starting
        // angles stay at least 0.17 rad apart.
        float a = i * 2 * kPi / 11 + frand(r, -0.2f, 0.2f);
        Vec p{120, 120};
        for (int k = 0; k < 4; ++k) {
            float len = frand(r, 18, 34);
            Vec q{p.x + std::cos(a) * len, p.y + std::sin(a) * len};
            c.fill(capsule(p, q, 2.2f - k * 0.4f), withAlpha(pal::white, 0.9f - k * 0.15f));
            c.fill(capsule({p.x + 1, p.y + 1}, {q.x + 1, q.y + 1}, 1.f), withAlpha(pal::abyss, 0.35f));
            p = q;
            a += frand(r, -0.4f, 0.4f);
        }
    }
    for (int k = 1; k <= 2; ++k) c.stroke(ring(120, 120, 30.f * k, 1.5f), 0.5f, withAlpha(pal::white, 0.6f));
    w.picture(cat("GlassCrackSprite"), c);
}

void dragon(AssetWriter& w, bool blue) {
    // A serpent dragon sweeping through the tank: 30 frames over 6 s; the end event closes the show.
    Color body = blue ? hex(0x2a8aff) : hex(0xe0302a), belly = blue ? hex(0xa0e8ff) : hex(0xffd060);
    std::vector<Canvas> frames;
    for (int f = 0; f < 30; ++f) {
        Canvas c(480, 300);
        float t = f / 29.f;
        // Fades over the first and last 12 percent; frames 0 and 29 are fully transparent, so the
        // show starts and ends without a jump.
        float fade = t < 0.12f ? t / 0.12f : (t > 0.88f ? (1 - t) / 0.12f : 1.f);
        Canvas d(480, 300);
        std::vector<Vec> pts;
        // The spine runs from the neck at x = 400 to the tail at x = 60. Subtracting t * 12 sends
        // the wave from head to tail, nearly two waves in the whole show.
        for (int i = 0; i < 18; ++i) pts.push_back({400 - i * 20.f, 150 + std::sin(i * 0.45f - t * 12) * 40});
        // Drawn from tail to head so that each thicker segment overlaps the thinner one behind it;
        // the radius grows from 7 to 23.
        for (int i = int(pts.size()) - 1; i > 0; --i) {
            float rr = 24 - i * 1.0f;
            d.fill(capsule(pts[i - 1], pts[i], rr), vertical(pts[i].y - rr, pts[i].y + rr, lighten(body, 0.2f), darken(body, 0.3f)));
            d.fill(circle(pts[i].x, pts[i].y + rr * 0.45f, rr * 0.45f), withAlpha(belly, 0.8f));
            if (i % 3 == 0) d.fill(polygon({{pts[i].x - 6, pts[i].y - rr}, {pts[i].x, pts[i].y - rr - 14}, {pts[i].x + 6, pts[i].y - rr}}), pal::gold);
        }
        // The muzzle ends at h.x + 66 = 466 on a 480 px canvas, so there is little room to move
        // the neck further right.
        Vec h = pts[0];
        Shape head = unite(ellipse(h.x + 20, h.y, 34, 22), ellipse(h.x + 46, h.y + 6, 20, 12));
        d.piece(head, vertical(h.y - 22, h.y + 22, lighten(body, 0.25f), darken(body, 0.2f)), pal::outline, 3, 0.3f);
        d.fill(polygon({{h.x + 6, h.y - 18}, {h.x - 24, h.y - 46}, {h.x + 18, h.y - 20}}), pal::goldLight);
        d.fill(circle(h.x + 30, h.y - 6, 5), pal::goldLight);
        d.fill(circle(h.x + 31, h.y - 6, 2.5f), pal::outline);
        d.stroke(bezierShape({{h.x + 60, h.y + 10}, {h.x + 80, h.y + 30}, {h.x + 70, h.y + 50}}, 8), 2.5f, pal::goldLight);
        for (int i = 0; i < 6; ++i) sparkle(d, 60 + i * 70.f, 60 + std::sin(t * 8 + i) * 30, 8, pal::goldLight, 0.7f);
        c.glow(circle(240, 150, 100), 80, withAlpha(blue ? pal::aqua : pal::gold, 0.25f * fade));
        c.drawCanvas(d, 0, 0, fade);
        frames.push_back(std::move(c));
    }
    // The state name doubles as the stem of the strip's file name, so renaming one renames the
    // other.
    std::string state = blue ? "DragonBlue" : "Dragon";
    w.strip(cat(state + "Sprite"), frames, 5, false, {{state, 0, 29, false, 6.0f}});
}

}  // namespace

void addCreatureArt(JobList& jobs, const GameTables&) {
    // `v` is captured by value because the job runs after this loop has ended, possibly on another
    // thread.
    for (int v = 0; v < 3; ++v) jobs.push_back({"creature.plankton" + std::to_string(v), [v](AssetWriter& w) { plankton(w, v); }});
    for (int v = 0; v < 4; ++v) jobs.push_back({"creature.jelly" + std::to_string(v), [v](AssetWriter& w) { jelly(w, v); }});
    for (int v = 0; v < 3; ++v) jobs.push_back({"creature.girl" + std::to_string(v), [v](AssetWriter& w) { girls(w, v); }});
    // Each value gives one shark and one dolphin; 0 and 1 are the long charges, 2 and 3 the short
    // ones.
    for (int v = 0; v < 4; ++v) {
        jobs.push_back({"creature.shark" + std::to_string(v), [v](AssetWriter& w) { bigSwimmer(w, false, v); }});
        jobs.push_back({"creature.dolphin" + std::to_string(v), [v](AssetWriter& w) { bigSwimmer(w, true, v); }});
    }
    jobs.push_back({"creature.crack", glassCrack});
    jobs.push_back({"creature.dragonblue", [](AssetWriter& w) { dragon(w, true); }});
    jobs.push_back({"creature.dragon", [](AssetWriter& w) { dragon(w, false); }});
}

}  // namespace artgen
