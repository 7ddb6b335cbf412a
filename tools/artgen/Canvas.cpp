/*
 * Draws anti-aliased vector shapes into a float picture and saves it as PNG. A shape is a signed
 * distance function, negative inside, with a bounding box; a paint gives a colour for a position.
 * The drawing calls turn distance into coverage, and raster evaluates it at pixel centres within
 * the box and blends the result. Pixels are stored with colour already multiplied by alpha, and
 * each operation has to keep that until rgba8 divides it out for saving.
 */
#include "Canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace artgen {
namespace {

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Rises from 0 at e0 to 1 at e1 with flat ends. The two must differ, as their distance is the
// divisor.
float smooth(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Expects stops in ascending order; positions beyond the ends take the end colours. Two stops at
// one position make a hard edge: with B and then C at 0.5, t = 0.5 gives B, and just above it the
// blend starts from C.
Color sampleStops(const std::vector<std::pair<float, Color>>& stops, float t) {
    if (stops.empty()) return {};
    if (t <= stops.front().first) return stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].first) {
            float span = stops[i].first - stops[i - 1].first;
            float k = span > 0 ? (t - stops[i - 1].first) / span : 1.f;
            return mix(stops[i - 1].second, stops[i].second, k);
        }
    }
    return stops.back().second;
}

Box unionBox(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

Color hex(uint32_t rgb, float a) {
    return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a};
}
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// The target takes over c's alpha, so only the colour moves; darken works the same way.
Color lighten(Color c, float t) { return mix(c, {1, 1, 1, c.a}, t); }
Color darken(Color c, float t) { return mix(c, {0, 0, 0, c.a}, t); }
Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

Paint solid(Color c) {
    return [c](float, float) { return c; };
}
Paint linear(Vec a, Vec b, std::vector<std::pair<float, Color>> stops) {
    // The position is projected onto the line from a to b, 0 at a and 1 at b. From (0,0) to
    // (0,10), y = 2.5 gives 25 / 100 = 0.25. The lower limit avoids a division by zero when both
    // points coincide.
    float dx = b.x - a.x, dy = b.y - a.y, len2 = std::max(1e-6f, dx * dx + dy * dy);
    return [=](float x, float y) { return sampleStops(stops, ((x - a.x) * dx + (y - a.y) * dy) / len2); };
}
Paint radial(Vec c, float radius, std::vector<std::pair<float, Color>> stops) {
    return [=](float x, float y) { return sampleStops(stops, std::hypot(x - c.x, y - c.y) / std::max(radius, 1e-3f)); };
}

// Subtracting from the distance moves the outline outwards by that amount; a negative value
// shrinks the shape. The function is copied, so the result doesn't depend on this shape staying
// alive.
Shape Shape::grown(float by) const {
    auto f = sdf;
    return {[f, by](float x, float y) { return f(x, y) - by; }, {box.x0 - by, box.y0 - by, box.x1 + by, box.y1 + by}};
}
Shape Shape::moved(float dx, float dy) const {
    auto f = sdf;
    return {[f, dx, dy](float x, float y) { return f(x - dx, y - dy); }, {box.x0 + dx, box.y0 + dy, box.x1 + dx, box.y1 + dy}};
}

Shape circle(float cx, float cy, float r) {
    return {[=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, {cx - r, cy - r, cx + r, cy + r}};
}
Shape ellipse(float cx, float cy, float rx, float ry) {
    rx = std::max(rx, 0.5f);
    ry = std::max(ry, 0.5f);
    float m = std::min(rx, ry);
    return {[=](float x, float y) {
                float nx = (x - cx) / rx, ny = (y - cy) / ry;
                float k = std::sqrt(nx * nx + ny * ny);
                // First-order distance: value divided by gradient length.
                float gx = nx / rx, gy = ny / ry;
                float g = std::sqrt(gx * gx + gy * gy);
                // At the centre the gradient is zero, so the smaller radius stands in for the
                // depth. For radii of 10 and a point 15 to the right, k is 1.5 and g is 0.15,
                // which gives 0.5 * 1.5 / 0.15 = 5, the true distance.
                return g > 1e-6f ? (k - 1) * k / g : -m;
            },
            {cx - rx, cy - ry, cx + rx, cy + ry}};
}
Shape roundRect(float x, float y, float w, float h, float radius) {
    float cx = x + w / 2, cy = y + h / 2, hx = w / 2, hy = h / 2;
    // The radius can't exceed half the shorter side: a 20 by 10 box with radius 8 gets 5, which
    // makes its short ends half circles.
    radius = std::min(radius, std::min(hx, hy));
    return {[=](float px, float py) {
                float qx = std::fabs(px - cx) - hx + radius, qy = std::fabs(py - cy) - hy + radius;
                float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
                return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.f) - radius;
            },
            {x, y, x + w, y + h}};
}
// Keeps the smallest squared distance to an edge and flips the sign at each edge that a horizontal
// line from the point crosses, so an odd number of crossings means inside. Each sample visits all
// edges, so cost grows with the point count. Fewer than three points give a huge distance, and
// nothing is painted.
Shape polygon(std::vector<Vec> v) {
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (auto& p : v) b = unionBox(b, {p.x, p.y, p.x, p.y});
    return {[v](float px, float py) {
                if (v.size() < 3) return 1e9f;
                float d = (px - v[0].x) * (px - v[0].x) + (py - v[0].y) * (py - v[0].y);
                float s = 1;
                for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
                    float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
                    float wx = px - v[i].x, wy = py - v[i].y;
                    float t = std::clamp((wx * ex + wy * ey) / std::max(ex * ex + ey * ey, 1e-9f), 0.f, 1.f);
                    float bx = wx - ex * t, by = wy - ey * t;
                    d = std::min(d, bx * bx + by * by);
                    bool c1 = py >= v[i].y, c2 = py < v[j].y, c3 = ex * wy > ey * wx;
                    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
                }
                return s * std::sqrt(d);
            },
            b};
}
Shape capsule(Vec a, Vec b, float r) {
    return {[=](float px, float py) {
                float ex = b.x - a.x, ey = b.y - a.y, wx = px - a.x, wy = py - a.y;
                // The nearest point is held between the two ends, which rounds them off. If a
                // equals b, the small divisor leaves t at 0 and the shape is a circle.
                float t = std::clamp((wx * ex + wy * ey) / std::max(ex * ex + ey * ey, 1e-9f), 0.f, 1.f);
                return std::hypot(wx - ex * t, wy - ey * t) - r;
            },
            {std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r}};
}
Shape star(float cx, float cy, float ro, float ri, int n, float rot) {
    std::vector<Vec> pts;
    for (int i = 0; i < n * 2; ++i) {
        // Outer and inner points alternate, 180 / n degrees apart: n = 5 gives 10 points at steps
        // of 36 degrees. The -90 puts the first outer point at the top, since y grows downwards.
        float ang = (rot - 90.f) * float(M_PI) / 180.f + float(M_PI) * i / n;
        float r = (i % 2 == 0) ? ro : ri;
        pts.push_back({cx + r * std::cos(ang), cy + r * std::sin(ang)});
    }
    return polygon(pts);
}
// The band is centred on r: radius 10 and width 4 cover 8 to 12.
Shape ring(float cx, float cy, float r, float width) {
    return {[=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - width / 2; },
            {cx - r - width, cy - r - width, cx + r + width, cy + r + width}};
}
// The smaller distance wins, so a point inside either shape is inside. Here and in subtract and
// intersect the sign is right, but away from the outline the value can be smaller than the true
// distance, which shows when the result is grown or given a wide shadow.
Shape unite(const Shape& a, const Shape& b) {
    auto fa = a.sdf, fb = b.sdf;
    return {[fa, fb](float x, float y) { return std::min(fa(x, y), fb(x, y)); }, unionBox(a.box, b.box)};
}
// Negating b turns its inside out. Cutting can only remove area, so a's box still holds the
// result.
Shape subtract(const Shape& a, const Shape& b) {
    auto fa = a.sdf, fb = b.sdf;
    return {[fa, fb](float x, float y) { return std::max(fa(x, y), -fb(x, y)); }, a.box};
}
Shape intersect(const Shape& a, const Shape& b) {
    auto fa = a.sdf, fb = b.sdf;
    // Shapes that lie apart give a box whose ends are swapped, and raster then has little or
    // nothing to loop over.
    Box bx{std::max(a.box.x0, b.box.x0), std::max(a.box.y0, b.box.y0), std::min(a.box.x1, b.box.x1), std::min(a.box.y1, b.box.y1)};
    return {[fa, fb](float x, float y) { return std::max(fa(x, y), fb(x, y)); }, bx};
}
// Points come in threes: an anchor and two controls, with the next anchor ending the curve. The
// modulo closes the outline: with 6 points the second curve ends at p[6 % 6], the first point.
// Each curve stops short of t = 1 because the next one begins there.
Shape bezierShape(const std::vector<Vec>& p, int steps) {
    std::vector<Vec> out;
    for (size_t i = 0; i + 3 <= p.size(); i += 3) {
        Vec p0 = p[i], c1 = p[i + 1], c2 = p[i + 2], p1 = p[(i + 3) % p.size()];
        for (int s = 0; s < steps; ++s) {
            float t = float(s) / steps, u = 1 - t;
            out.push_back({u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p1.x,
                           u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p1.y});
        }
    }
    return polygon(out);
}
// Scales and then turns the shape about (cx, cy). Sampling goes the other way: the point is turned
// back, divided by the scale and looked up in the original, so neither scale may be zero. Local
// distances are multiplied by the smaller scale, 0.5 for scales 2 and 0.5, so that uneven scaling
// doesn't overstate them.
Shape transformed(const Shape& s, float cx, float cy, float deg, float sx, float sy) {
    float a = deg * float(M_PI) / 180.f, ca = std::cos(a), sa = std::sin(a);
    auto f = s.sdf;
    float k = std::min(std::fabs(sx), std::fabs(sy));
    // Bounding box: transform the four corners.
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (auto [x, y] : {std::pair{s.box.x0, s.box.y0}, {s.box.x1, s.box.y0}, {s.box.x0, s.box.y1}, {s.box.x1, s.box.y1}}) {
        float lx = (x - cx) * sx, ly = (y - cy) * sy;
        float wx = cx + lx * ca - ly * sa, wy = cy + lx * sa + ly * ca;
        b = unionBox(b, {wx, wy, wx, wy});
    }
    return {[=](float x, float y) {
                float dx = x - cx, dy = y - cy;
                float lx = (dx * ca + dy * sa) / sx, ly = (-dx * sa + dy * ca) / sy;
                return f(cx + lx, cy + ly) * k;
            },
            b};
}

Canvas::Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h * 4, 0.f) {}

void Canvas::clear(Color c) {
    for (size_t i = 0; i < px_.size(); i += 4) {
        px_[i] = c.r * c.a;
        px_[i + 1] = c.g * c.a;
        px_[i + 2] = c.b * c.a;
        px_[i + 3] = c.a;
    }
}

// Takes a plain colour and multiplies it by its alpha here: half-transparent white over opaque
// black gives 0.5 in each colour and alpha 0.5 + 1 * 0.5 = 1. It does no bounds check; raster
// clips its loop and plot tests the position first.
void Canvas::blendPixel(int x, int y, Color c, float cover) {
    float a = c.a * cover;
    if (a <= 0) return;
    float* p = &px_[(size_t(y) * w_ + x) * 4];
    float k = 1 - a;
    p[0] = c.r * a + p[0] * k;
    p[1] = c.g * a + p[1] * k;
    p[2] = c.b * a + p[2] * k;
    p[3] = a + p[3] * k;
}

void Canvas::raster(const Box& b, const std::function<float(float, float)>& coverage, const Paint& p, float opacity) {
    // Two extra pixels around the box leave room for the soft edge, and the limits are then cut to
    // the canvas.
    int x0 = std::max(0, int(std::floor(b.x0)) - 2), y0 = std::max(0, int(std::floor(b.y0)) - 2);
    int x1 = std::min(w_, int(std::ceil(b.x1)) + 2), y1 = std::min(h_, int(std::ceil(b.y1)) + 2);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float cov = coverage(fx, fy);
            if (cov <= 0) continue;
            blendPixel(x, y, p(fx, fy), cov * opacity);
        }
    }
}

void Canvas::fill(const Shape& s, const Paint& p, float opacity) {
    auto f = s.sdf;
    // Coverage falls from 1 to 0 across one pixel: distance -0.5 is full, 0 is half and 0.5 is
    // none.
    raster(s.box, [&f](float x, float y) { return clamp01(0.5f - f(x, y)); }, p, opacity);
}

// The line is centred on the outline, so a width of 4 reaches 2 pixels inwards and 2 outwards; the
// box grows to match.
void Canvas::stroke(const Shape& s, float width, const Paint& p, float opacity) {
    auto f = s.sdf;
    float hw = width / 2;
    raster({s.box.x0 - hw, s.box.y0 - hw, s.box.x1 + hw, s.box.y1 + hw},
           [&f, hw](float x, float y) { return clamp01(0.5f - (std::fabs(f(x, y)) - hw)); }, p, opacity);
}

void Canvas::shadow(const Shape& s, float blur, Color c, float dx, float dy) {
    auto f = s.sdf;
    // Full strength holds up to half the blur inside the edge and fades to nothing one blur
    // outside it. The minimum keeps those two limits apart, as smooth needs.
    blur = std::max(blur, 0.5f);
    raster({s.box.x0 + dx - blur, s.box.y0 + dy - blur, s.box.x1 + dx + blur, s.box.y1 + dy + blur},
           [&f, blur, dx, dy](float x, float y) { return 1.f - smooth(-blur * 0.5f, blur, f(x - dx, y - dy)); }, solid(c), 1.f);
}

// Layers go from back to front: shadow, body, gloss, outline. Sizes follow the shape's height: at
// 100, the shadow has a blur of 6 and sits 3.5 lower.
void Canvas::piece(const Shape& s, const Paint& body, Color outline, float ow, float highlight) {
    float h = s.box.y1 - s.box.y0;
    shadow(s, std::max(2.f, h * 0.06f), {0, 0, 0.05f, 0.45f}, 0, std::max(1.5f, h * 0.035f));
    fill(s, body);
    if (highlight > 0) {
        // Glossy top: the shape shrunk and shifted up, fading downwards.
        Shape top = intersect(s.grown(-ow * 1.5f), s.moved(0, h * 0.18f).grown(-h * 0.08f));
        // The shift upwards can carry the gloss over a wide outline, so it is cut to the shrunken
        // shape once more.
        top = intersect(s.grown(-ow * 1.5f), top.moved(0, -h * 0.2f));
        fill(top, linear({0, s.box.y0}, {0, s.box.y0 + h * 0.55f}, {{0, {1, 1, 1, highlight}}, {1, {1, 1, 1, 0}}}));
    }
    stroke(s, ow, outline);
}

// The same seed gives the same pattern. One random value serves all three colours of a pixel, so
// brightness changes evenly; with amount 0.1 on an opaque pixel it lies within 0.05 either way.
// The clamp to the pixel's alpha keeps the stored colour valid as a multiplied one.
void Canvas::grain(uint32_t seed, float amount) {
    uint32_t st = seed * 2654435761u + 1;
    for (size_t i = 0; i < px_.size(); i += 4) {
        st ^= st << 13;
        st ^= st >> 17;
        st ^= st << 5;
        float n = ((st & 0xffff) / 65535.f - 0.5f) * amount * px_[i + 3];
        for (int k = 0; k < 3; ++k) px_[i + k] = std::clamp(px_[i + k] + n, 0.f, px_[i + 3]);
    }
}

void Canvas::drawCanvas(const Canvas& src, float x, float y, float opacity) { drawCanvasScaled(src, x, y, 1.f, opacity); }

void Canvas::drawCanvasScaled(const Canvas& src, float ox, float oy, float scale, float opacity) {
    // Bilinear sampling of the premultiplied source.
    int x0 = std::max(0, int(std::floor(ox))), y0 = std::max(0, int(std::floor(oy)));
    int x1 = std::min(w_, int(std::ceil(ox + src.w_ * scale))), y1 = std::min(h_, int(std::ceil(oy + src.h_ * scale)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Maps the target pixel's centre back to a source index. At scale 1 and offset 0, x =
            // 3 gives exactly 3, so whole offsets copy pixels unchanged. The scale must be above
            // zero.
            float sx = (x + 0.5f - ox) / scale - 0.5f, sy = (y + 0.5f - oy) / scale - 0.5f;
            int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            float fx = sx - ix, fy = sy - iy;
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                int qx = ix + (k & 1), qy = iy + (k >> 1);
                // Neighbours outside the source count as clear, so edges at fractional positions
                // fade out.
                if (qx < 0 || qy < 0 || qx >= src.w_ || qy >= src.h_) continue;
                float wgt = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
                const float* s = &src.px_[(size_t(qy) * src.w_ + qx) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += s[c] * wgt;
            }
            float a = acc[3] * opacity;
            if (a <= 0) continue;
            float* d = &px_[(size_t(y) * w_ + x) * 4];
            // The source is already multiplied by its alpha, so it is added without multiplying
            // again.
            for (int c = 0; c < 3; ++c) d[c] = acc[c] * opacity + d[c] * (1 - a);
            d[3] = a + d[3] * (1 - a);
        }
    }
}

// Colour is scaled along with alpha because the two are stored multiplied; lowering alpha alone
// would leave colours brighter than it allows.
void Canvas::multiplyAlpha(const std::function<float(float, float)>& f) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            float k = clamp01(f(x + 0.5f, y + 0.5f));
            float* p = &px_[(size_t(y) * w_ + x) * 4];
            for (int c = 0; c < 4; ++c) p[c] *= k;
        }
}

void Canvas::plot(int x, int y, Color c, float cover) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    blendPixel(x, y, c, cover);
}

// Returns the stored, multiplied values. Passing the result back to plot or a paint would apply
// alpha twice. The position must lie on the canvas, as it isn't checked.
Color Canvas::at(int x, int y) const {
    const float* p = &px_[(size_t(y) * w_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

std::vector<uint8_t> Canvas::rgba8() const {
    std::vector<uint8_t> out(px_.size());
    for (size_t i = 0; i < px_.size(); i += 4) {
        float a = px_[i + 3];
        for (int c = 0; c < 3; ++c) {
            // Divides the alpha out again: 0.25 stored at alpha 0.5 becomes 0.5, written as 128.
            // Nearly clear pixels are skipped to avoid dividing by almost zero.
            float v = a > 1e-6f ? px_[i + c] / a : 0.f;
            out[i + c] = uint8_t(std::lround(clamp01(v) * 255.f));
        }
        out[i + 3] = uint8_t(std::lround(clamp01(a) * 255.f));
        if (out[i + 3] == 0) out[i] = out[i + 1] = out[i + 2] = 0;  // keeps fully clear pixels compressible
    }
    return out;
}

bool Canvas::savePng(const std::string& path) const {
    auto bytes = rgba8();
    // The surface only points at bytes and doesn't copy them, so the vector has to live until the
    // surface is freed.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), w_, h_, 32, w_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return rc == 0;
}

}  // namespace artgen
