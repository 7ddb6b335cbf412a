/*
 * Draws reusable pieces (medals, bubbles, frames, panels, plants, sand, fish) onto a Canvas that
 * the caller owns. The functions build shapes in canvas coordinates, where y grows downwards, and
 * paint them from back to front, so the order of the fill and stroke calls is the layering. No
 * mutable state is kept between calls. Pieces with random detail seed their own generator from the
 * arguments, and every number then comes through frand, so the order of the draws is part of the
 * picture.
 */
#include "Motifs.h"

#include <algorithm>
#include <cmath>

#include "Lettering.h"
#include "Palette.h"

namespace artgen {

// FNV-1a hash of the name. The salt is mixed into the start value, so one name can give several
// separate streams, such as one per scene or per pair of frames.
std::mt19937 rngFor(const std::string& name, uint32_t salt) {
    uint32_t h = 2166136261u ^ salt;
    // The unsigned char matters: with a signed char, bytes above 127 would be sign-extended before
    // the XOR and change the seed.
    for (unsigned char ch : name) h = (h ^ ch) * 16777619u;
    return std::mt19937(h);
}

// The modulus gives 0 to 1000000, so both a and b can be reached: for 4 to 13, a remainder of
// 500000 gives 8.5. One call uses one generator step, so adding or removing a call shifts all
// later values of that stream.
float frand(std::mt19937& r, float a, float b) {
    // Own mapping instead of std::uniform_real_distribution: identical on every library.
    return a + (b - a) * float(r() % 1000001u) / 1000000.f;
}

Paint vertical(float y0, float y1, Color top, Color bottom) { return linear({0, y0}, {0, y1}, {{0, top}, {1, bottom}}); }

Paint goldPaint(float y0, float y1) {
    return linear({0, y0}, {0, y1}, {{0, pal::goldLight}, {0.35f, pal::gold}, {0.7f, pal::goldDeep}, {1, hex(0xa0600e)}});
}

// The last stop is lighter than the one at 0.75, which gives the lower edge a reflected shine that
// goldPaint does not have.
Paint brassPaint(float y0, float y1) {
    return linear({0, y0}, {0, y1}, {{0, hex(0xf2cf7a)}, {0.4f, pal::brass}, {0.75f, hex(0x8a5a16)}, {1, hex(0xd9a64a)}});
}

// Turning is faked by narrowing the medal about its centre. Only the size of spin counts, so -1
// looks the same as 1.
void medal(Canvas& c, float cx, float cy, float r, float spin) {
    // At spin 0 the medal would have no width; the floor leaves a thin edge. With r = 27 that is
    // about 3.2 pixels either side of the centre.
    float sx = std::max(0.12f, std::fabs(spin));
    auto T = [&](const Shape& s) { return transformed(s, cx, cy, 0, sx, 1); };
    c.shadow(T(circle(cx, cy, r)), r * 0.15f, {0, 0, 0.05f, 0.45f}, 0, r * 0.08f);
    c.fill(T(circle(cx, cy, r)), goldPaint(cy - r, cy + r));
    c.stroke(T(circle(cx, cy, r)), std::max(1.5f, r * 0.07f), darken(pal::brassDark, 0.2f));
    // The gradient runs from dark to light, opposite to the rim, so it reads as a groove. The next
    // disc covers it up to 0.70 r and leaves a ring out to 0.78 r.
    c.fill(T(circle(cx, cy, r * 0.78f)), linear({0, cy - r}, {0, cy + r}, {{0, pal::goldDeep}, {1, pal::goldLight}}));
    c.fill(T(circle(cx, cy, r * 0.70f)), goldPaint(cy - r * 0.7f, cy + r * 0.7f));
    // Below about a third of the full width the star would be an unreadable sliver, so it is left
    // out.
    if (sx > 0.35f) {
        Shape st = T(star(cx, cy, r * 0.48f, r * 0.22f, 5));
        c.fill(st.moved(0, r * 0.04f), withAlpha(pal::brassDark, 0.6f));
        c.fill(st, linear({0, cy - r * 0.5f}, {0, cy + r * 0.5f}, {{0, pal::goldLight}, {1, pal::gold}}));
    }
    c.fill(T(ellipse(cx - r * 0.3f, cy - r * 0.42f, r * 0.32f, r * 0.16f)), withAlpha(pal::white, 0.55f));
}

// The body and rim take opacity as a draw argument, while the two highlights have it multiplied
// into their colour alpha. A new layer needs one or the other to fade with the rest.
void bubble(Canvas& c, float cx, float cy, float r, float opacity) {
    c.fill(circle(cx, cy, r), radial({cx, cy}, r, {{0, withAlpha(pal::aqua, 0.05f)}, {0.75f, withAlpha(pal::aqua, 0.18f)}, {1, withAlpha(pal::foam, 0.6f)}}), opacity);
    c.stroke(circle(cx, cy, r - 0.6f), std::max(1.f, r * 0.08f), withAlpha(pal::foam, 0.85f), opacity);
    c.fill(ellipse(cx - r * 0.35f, cy - r * 0.4f, r * 0.28f, r * 0.18f), withAlpha(pal::white, 0.9f * opacity));
    c.fill(circle(cx + r * 0.4f, cy + r * 0.35f, r * 0.1f), withAlpha(pal::white, 0.5f * opacity));
}

// The box is the outer edge and t the band width, so the box must be more than 2 * t wide and high
// for the inner rectangle to exist.
void brassFrame(Canvas& c, Box b, float radius, float t, bool rivets) {
    Shape outer = roundRect(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, radius);
    // Taking t off the radius keeps the band equally wide round the corners: radius 36 with t = 18
    // gives an inner radius of 18. The floor of 2 applies once t comes near the radius.
    Shape inner = roundRect(b.x0 + t, b.y0 + t, b.x1 - b.x0 - 2 * t, b.y1 - b.y0 - 2 * t, std::max(2.f, radius - t));
    Shape band = subtract(outer, inner);
    c.shadow(outer, t * 0.6f, {0, 0, 0.05f, 0.5f}, 0, t * 0.25f);
    c.fill(band, brassPaint(b.y0, b.y1));
    c.stroke(outer, 2.5f, pal::brassDark);
    c.stroke(inner, 2.5f, pal::brassDark);
    c.stroke(outer.grown(-t * 0.3f), 1.5f, withAlpha(pal::goldLight, 0.6f));
    if (!rivets) return;
    float w = b.x1 - b.x0, h = b.y1 - b.y0;
    // These count gaps, not rivets, and the loops start at 1, so corners stay free. A 592 by 442
    // box with t = 26 has gaps of 5 and 4, giving 4 rivets along the top and 3 down a side. The
    // minimum of 2 leaves at least one per side.
    int nx = std::max(2, int(w / (t * 4))), ny = std::max(2, int(h / (t * 4)));
    auto rivet = [&](float x, float y) {
        float rr = t * 0.18f;
        c.fill(circle(x, y + 1, rr), withAlpha(pal::brassDark, 0.8f));
        c.fill(circle(x, y, rr), radial({x - rr * 0.3f, y - rr * 0.3f}, rr * 1.2f, {{0, pal::goldLight}, {1, pal::goldDeep}}));
    };
    for (int i = 1; i < nx; ++i) {
        rivet(b.x0 + w * i / nx, b.y0 + t / 2);
        rivet(b.x0 + w * i / nx, b.y1 - t / 2);
    }
    for (int i = 1; i < ny; ++i) {
        rivet(b.x0 + t / 2, b.y0 + h * i / ny);
        rivet(b.x1 - t / 2, b.y0 + h * i / ny);
    }
}

void panel(Canvas& c, Box b, float radius, Color base) {
    float w = b.x1 - b.x0, h = b.y1 - b.y0;
    Shape s = roundRect(b.x0, b.y0, w, h, radius);
    c.shadow(s, 10, {0, 0, 0.05f, 0.55f}, 0, 6);
    c.fill(s, linear({0, b.y0}, {0, b.y1}, {{0, lighten(base, 0.18f)}, {0.5f, base}, {1, darken(base, 0.35f)}}));
    // The sheen is the top 22% of the panel, clipped to a slightly smaller outline so that it
    // stays off the border.
    c.fill(intersect(s.grown(-4), roundRect(b.x0, b.y0, w, h * 0.22f, radius)), withAlpha(pal::white, 0.08f));
    c.stroke(s.grown(-3), 4, goldPaint(b.y0, b.y1));
    c.stroke(s, 2, pal::outline);
    c.stroke(s.grown(-6), 1.2f, withAlpha(pal::goldLight, 0.35f));
}

void button(Canvas& c, Box b, Color base, const std::string& label, float textSize) {
    float w = b.x1 - b.x0, h = b.y1 - b.y0;
    Shape s = roundRect(b.x0, b.y0, w, h, h * 0.45f);
    c.shadow(s, 4, {0, 0, 0.05f, 0.5f}, 0, 4);
    c.fill(s, linear({0, b.y0}, {0, b.y1}, {{0, lighten(base, 0.35f)}, {0.5f, base}, {1, darken(base, 0.3f)}}));
    c.fill(intersect(s.grown(-3), roundRect(b.x0 + h * 0.2f, b.y0 + 3, w - h * 0.4f, h * 0.42f, h * 0.2f)), withAlpha(pal::white, 0.35f));
    c.stroke(s, 3, darken(base, 0.6f));
    // An empty label gives a bare button. Otherwise the text sits at the middle of the box, in an
    // outline darkened from the base colour, so a new base needs no text colours of its own.
    if (!label.empty()) {
        TextStyle st;
        st.size = textSize;
        st.outline = darken(base, 0.65f);
        st.outlineWidth = std::max(1.f, textSize * 0.08f);
        Lettering::draw(c, label, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, st);
    }
}

void sparkle(Canvas& c, float cx, float cy, float r, Color col, float opacity) {
    c.glow(circle(cx, cy, r * 0.3f), r * 0.7f, withAlpha(col, 0.5f * opacity));
    c.fill(star(cx, cy, r, r * 0.16f, 4), withAlpha(lighten(col, 0.6f), opacity));
    c.fill(circle(cx, cy, r * 0.14f), withAlpha(pal::white, opacity));
}

// The spread is in degrees either side of straight down. A ray uses exactly four random draws, so
// raising count adds rays without changing the earlier ones.
void lightRays(Canvas& c, float ox, float oy, int count, float spread, float opacity, uint32_t seed) {
    std::mt19937 r(seed);
    float len = float(c.height()) * 1.2f;
    for (int i = 0; i < count; ++i) {
        float ang = (90.f + frand(r, -spread, spread)) * float(M_PI) / 180.f;
        float w0 = frand(r, 6, 18), w1 = frand(r, 50, 140);
        // (nx, ny) is the direction turned by 90 degrees; w0 and w1 are half widths measured along
        // it at the near and far ends.
        float dx = std::cos(ang), dy = std::sin(ang), nx = -dy, ny = dx;
        // The corners go round the outline: both near ones, then the far one on the same side as
        // the last. Swapping the far pair would make the sides cross.
        std::vector<Vec> pts = {{ox + nx * w0, oy + ny * w0}, {ox - nx * w0, oy - ny * w0},
                                {ox + dx * len - nx * w1, oy + dy * len - ny * w1}, {ox + dx * len + nx * w1, oy + dy * len + ny * w1}};
        float a = opacity * frand(r, 0.4f, 1.f);
        // The gradient follows the ray and reaches alpha 0 at its far end, so no cut edge shows.
        c.fill(polygon(pts), linear({ox, oy}, {ox + dx * len, oy + dy * len}, {{0, withAlpha(pal::foam, a)}, {0.6f, withAlpha(pal::aqua, a * 0.3f)}, {1, withAlpha(pal::aqua, 0)}}));
    }
}

// Stacks ten capsules from the base up to by - height, joining each to the end of the one before.
void seaweed(Canvas& c, float bx, float by, float height, float sway, Color col) {
    int segs = 10;
    float px = bx, py = by;
    for (int i = 0; i < segs; ++i) {
        float t = float(i + 1) / segs;
        // The factor t keeps the foot fixed and lets the bend grow upwards, to at most 0.16 of the
        // height at the tip.
        float nx = bx + std::sin(t * 3.2f + sway) * height * 0.08f * t * 2;
        float ny = by - height * t;
        float w = (1 - t * 0.7f) * height * 0.045f + 2;
        c.fill(capsule({px, py}, {nx, ny}, w), vertical(ny, py, lighten(col, 0.15f), darken(col, 0.2f)));
        if (i % 2 == 1) {
            // Leaves grow on odd segments: 1, 5 and 9 to the right, 3 and 7 to the left.
            float side = (i % 4 == 1) ? 1.f : -1.f;
            // The leaf is moved out by its own half length, so its inner tip lies on the stem.
            // Turning it about that point keeps it attached.
            c.fill(transformed(ellipse(nx + side * w * 2.2f, ny, w * 2.2f, w * 0.8f), nx, ny, side * -25.f), lighten(col, 0.1f));
        }
        px = nx;
        py = ny;
    }
}

// Grows a tree by recursion: depth 5 is the trunk and depth 1 a tip, which makes 31 pieces and 16
// knobs.
void coralFan(Canvas& c, float cx, float by, float size, Color col, uint32_t seed) {
    std::mt19937 r(seed);
    // A std::function is used because the lambda has to call itself by name.
    std::function<void(Vec, float, float, int)> branch = [&](Vec p, float ang, float len, int depth) {
        Vec q{p.x + std::cos(ang) * len, p.y + std::sin(ang) * len};
        c.fill(capsule(p, q, std::max(1.5f, depth * size * 0.012f)), mix(col, darken(col, 0.3f), 1.f - depth / 5.f));
        if (depth <= 1) {
            c.fill(circle(q.x, q.y, size * 0.025f), lighten(col, 0.35f));
            return;
        }
        // This side is finished, with all its random draws, before the other begins. Swapping the
        // two calls gives a different coral for the same seed.
        branch(q, ang - frand(r, 0.25f, 0.55f), len * 0.75f, depth - 1);
        branch(q, ang + frand(r, 0.25f, 0.55f), len * 0.75f, depth - 1);
    };
    // Minus half pi points up, because y grows downwards.
    branch({cx, by}, -float(M_PI) / 2, size * 0.3f, 5);
}

void seabed(Canvas& c, float topY, Color sandTop, Color sandLow, uint32_t seed) {
    std::mt19937 r(seed);
    float W = float(c.width()), H = float(c.height());
    std::vector<Vec> pts;
    pts.push_back({0, H});
    for (int i = 0; i <= 24; ++i) {
        float x = W * i / 24.f;
        // The wave adds up to 14 and the jitter up to 6, so the edge stays within 20 pixels of
        // topY. The gradient start and the highest pebbles rely on that 20.
        pts.push_back({x, topY + std::sin(i * 0.7f + float(seed % 7)) * 14 + frand(r, -6, 6)});
    }
    pts.push_back({W, H});
    Shape bed = polygon(pts);
    c.fill(bed, vertical(topY - 20, H, sandTop, sandLow));
    c.stroke(bed, 3, withAlpha(lighten(sandTop, 0.3f), 0.5f));
    for (int i = 0; i < 40; ++i) {
        float x = frand(r, 0, W), y = frand(r, topY + 20, H - 5), s = frand(r, 3, 9);
        c.fill(ellipse(x, y, s, s * 0.6f), withAlpha(darken(sandLow, 0.25f), 0.5f));
        c.fill(ellipse(x - s * 0.2f, y - s * 0.2f, s * 0.5f, s * 0.25f), withAlpha(lighten(sandTop, 0.3f), 0.4f));
    }
}

FishLook fishLookFor(int i) {
    // The values follow the field order of FishLook: four colours, bodyH, stripes, pattern,
    // tailSize. Reordering the struct would silently change these rows.
    static const FishLook looks[] = {
        {hex(0xff8a2a), hex(0xffe0a0), hex(0xff5a1a), hex(0xffffff), 0.48f, 3, 0, 0.36f},  // clown
        {hex(0x2a7bff), hex(0x9fd8ff), hex(0xffd23a), hex(0x0b2a7a), 0.55f, 1, 0, 0.34f},  // tang
        {hex(0xffd23a), hex(0xfff3b0), hex(0xffb000), hex(0x202020), 0.62f, 2, 0, 0.32f},  // butterfly
        {hex(0xff5a8a), hex(0xffd0e0), hex(0xd8306a), hex(0xffffff), 0.45f, 0, 1, 0.38f},  // pink spotted
        {hex(0x3fd0a0), hex(0xd0fff0), hex(0x1f9070), hex(0x0a5040), 0.4f, 4, 0, 0.33f},   // green wrasse
        {hex(0x8a5cff), hex(0xe0d0ff), hex(0xffd23a), hex(0xffd23a), 0.5f, 0, 2, 0.4f},    // royal
        {hex(0xc0d8e8), hex(0xffffff), hex(0x7fa0c0), hex(0x506080), 0.38f, 0, 1, 0.3f},   // silver
        {hex(0xff3a3a), hex(0xffc0a0), hex(0xb01010), hex(0xffe060), 0.52f, 2, 0, 0.36f},  // red snapper
        {hex(0x1ac0d0), hex(0xc0f8ff), hex(0x0a7090), hex(0xffe040), 0.46f, 1, 1, 0.35f},  // teal
        {hex(0xffb0e0), hex(0xfff0fa), hex(0xff70c0), hex(0x8a5cff), 0.58f, 3, 0, 0.38f},  // candy
        {hex(0x30405a), hex(0x8090b0), hex(0x202840), hex(0x7fe0ff), 0.44f, 0, 1, 0.34f},  // deep lantern
        {hex(0xffe040), hex(0xffffff), hex(0x40a0ff), hex(0x2050c0), 0.5f, 2, 2, 0.37f},   // yellow-blue
    };
    // Adding 12 before the second remainder makes negative indices wrap too: -1 gives 11, and 12
    // gives 0. The 12 must match the number of rows.
    return looks[((i % 12) + 12) % 12];
}

// Parts are laid out at full width, facing right, and T then squashes them about cx. A new part
// must go through T as well, or it will stay behind during a turn.
void fish(Canvas& c, const FishLook& L, float cx, float cy, float len, float tail, float squash) {
    // Keeps the sign, which decides the facing, but holds the width at 0.08 or more so the fish
    // does not vanish halfway through a turn.
    float sx = squash >= 0 ? std::max(0.08f, squash) : std::min(-0.08f, squash);
    auto T = [&](const Shape& s) { return transformed(s, cx, cy, 0, sx, 1); };
    float h = len * L.bodyH;
    float bx = cx + len * 0.08f;  // body centre, tail to the left
    float bw = len * 0.36f;
    // Tail: a forked fan swinging with `tail`.
    float tx = bx - bw * 0.95f;
    float swing = tail * h * 0.25f;
    float ts = len * L.tailSize;
    // Only the three rear points take the swing. The two at the root stay still, so the tail
    // remains joined to the body.
    Shape tailS = polygon({{tx + len * 0.04f, cy - h * 0.08f}, {tx - ts, cy - h * 0.45f + swing}, {tx - ts * 0.72f, cy + swing * 0.8f},
                           {tx - ts, cy + h * 0.45f + swing}, {tx + len * 0.04f, cy + h * 0.08f}});
    Color outl = darken(L.fin, 0.65f);
    c.shadow(T(ellipse(bx, cy, bw, h / 2)), h * 0.12f, {0, 0, 0.08f, 0.35f}, 0, h * 0.08f);
    c.fill(T(tailS), vertical(cy - h / 2, cy + h / 2, lighten(L.fin, 0.2f), darken(L.fin, 0.15f)));
    c.stroke(T(tailS), std::max(1.2f, len * 0.012f), outl);
    // Dorsal and belly fins.
    float dorsal = L.pattern == 2 ? 0.55f : 0.32f;
    Shape dors = bezierShape({{bx - bw * 0.6f, cy - h * 0.38f}, {bx - bw * 0.3f, cy - h * (0.5f + dorsal)}, {bx + bw * 0.2f, cy - h * (0.5f + dorsal * 0.8f)},
                              {bx + bw * 0.45f, cy - h * 0.4f}, {bx, cy - h * 0.3f}, {bx - bw * 0.3f, cy - h * 0.3f}});
    c.fill(T(dors), vertical(cy - h, cy, lighten(L.fin, 0.25f), L.fin));
    c.stroke(T(dors), std::max(1.2f, len * 0.012f), outl);
    Shape belly = polygon({{bx - bw * 0.35f, cy + h * 0.35f}, {bx - bw * 0.55f, cy + h * 0.72f}, {bx - bw * 0.05f, cy + h * 0.42f}});
    c.fill(T(belly), L.fin);
    c.stroke(T(belly), std::max(1.f, len * 0.01f), outl);
    // Body.
    Shape body = bezierShape({{bx + bw, cy}, {bx + bw, cy - h * 0.55f}, {bx - bw * 0.6f, cy - h * 0.62f},
                              {bx - bw, cy}, {bx - bw * 0.6f, cy + h * 0.62f}, {bx + bw, cy + h * 0.55f}});
    c.fill(T(body), vertical(cy - h / 2, cy + h / 2, lighten(L.body, 0.15f), mix(L.body, L.belly, 0.9f)));
    // This outline is already squashed, so whatever is intersected with it must pass through T
    // first.
    Shape bodyIn = T(body);
    if (L.pattern == 0) {
        for (int i = 0; i < L.stripes; ++i) {
            // Stripes start towards the head and step back by 1.3 / stripes: three of them sit at
            // 0.45, 0.02 and -0.42 of bw. Their bars are taller than the body and rely on the
            // clipping.
            float x = bx + bw * (0.45f - i * (1.3f / std::max(1, L.stripes)));
            Shape band = transformed(roundRect(x - len * 0.03f, cy - h, len * 0.06f, h * 2, len * 0.03f), x, cy, 8);
            c.fill(intersect(bodyIn, T(band)), L.stripe);
            c.stroke(intersect(bodyIn, T(band)), std::max(1.f, len * 0.008f), withAlpha(outl, 0.6f));
        }
    } else if (L.pattern == 1) {
        // The seed uses length and colour but not tail or squash, so the spots hold still through
        // an animation at one size.
        std::mt19937 r(uint32_t(len * 13 + L.body.r * 1000));
        for (int i = 0; i < 9; ++i) {
            float x = bx + frand(r, -bw * 0.7f, bw * 0.5f), y = cy + frand(r, -h * 0.35f, h * 0.2f);
            c.fill(intersect(bodyIn, T(circle(x, y, len * frand(r, 0.02f, 0.04f)))), withAlpha(L.stripe, 0.85f));
        }
    } else {
        c.fill(intersect(bodyIn, T(ellipse(bx, cy + h * 0.3f, bw * 0.9f, h * 0.25f))), withAlpha(L.belly, 0.7f));
    }
    // Gloss, gill line, outline.
    c.fill(intersect(bodyIn, T(ellipse(bx + bw * 0.1f, cy - h * 0.28f, bw * 0.65f, h * 0.14f))), withAlpha(pal::white, 0.35f));
    c.stroke(intersect(bodyIn, T(ring(bx + bw * 1.05f, cy, bw * 0.62f, len * 0.012f))), 0.5f, withAlpha(outl, 0.5f));
    // Drawn after the markings so that it covers their clipped edges.
    c.stroke(bodyIn, std::max(1.5f, len * 0.016f), outl);
    // Pectoral fin and eye on the near side only.
    if (sx > 0.2f || sx < -0.2f) {
        float side = sx > 0 ? 1.f : 1.f;
        // The fin follows the tail, tilting between 13 and 37 degrees for tail from -1 to 1.
        Shape pec = transformed(ellipse(bx + bw * 0.1f, cy + h * 0.1f, len * 0.08f, len * 0.035f), bx + bw * 0.1f, cy + h * 0.1f, 25 + tail * 12);
        c.fill(T(pec), withAlpha(lighten(L.fin, 0.2f), 0.9f));
        c.stroke(T(pec), std::max(1.f, len * 0.01f), withAlpha(outl, 0.7f));
        float ex = bx + bw * 0.58f * side, ey = cy - h * 0.12f, er = len * 0.055f;
        c.fill(T(circle(ex, ey, er)), pal::white);
        c.stroke(T(circle(ex, ey, er)), std::max(1.f, len * 0.01f), outl);
        c.fill(T(circle(ex + er * 0.2f, ey, er * 0.58f)), hex(0x101828));
        c.fill(T(circle(ex + er * 0.35f, ey - er * 0.25f, er * 0.22f)), pal::white);
    }
}

}  // namespace artgen
