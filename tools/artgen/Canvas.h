#pragma once
// A small anti-aliased software rasteriser. Shapes are signed distance functions
// (negative inside, in pixels) so fills, outlines, glows and soft shadows share one
// coverage rule. Pixels are premultiplied RGBA floats; composition is "over".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace artgen {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB with an optional alpha.
Color hex(uint32_t rgb, float a = 1.f);
Color mix(Color a, Color b, float t);
Color lighten(Color c, float t);  // towards white
Color darken(Color c, float t);   // towards black
Color withAlpha(Color c, float a);

struct Vec {
    float x = 0, y = 0;
};

// Colour as a function of position (straight alpha).
using Paint = std::function<Color(float x, float y)>;
Paint solid(Color c);
Paint linear(Vec a, Vec b, std::vector<std::pair<float, Color>> stops);
Paint radial(Vec centre, float radius, std::vector<std::pair<float, Color>> stops);

struct Box {
    float x0, y0, x1, y1;
};

// A region: signed distance in pixels plus a bounding box.
struct Shape {
    std::function<float(float, float)> sdf;
    Box box;
    Shape grown(float by) const;           // offset outwards by `by` pixels
    Shape moved(float dx, float dy) const;
};

Shape circle(float cx, float cy, float r);
Shape ellipse(float cx, float cy, float rx, float ry);
Shape roundRect(float x, float y, float w, float h, float radius);
Shape polygon(std::vector<Vec> pts);
Shape capsule(Vec a, Vec b, float r);
Shape star(float cx, float cy, float rOuter, float rInner, int points, float rotation = 0);
Shape ring(float cx, float cy, float r, float width);
Shape unite(const Shape& a, const Shape& b);
Shape subtract(const Shape& a, const Shape& b);
Shape intersect(const Shape& a, const Shape& b);
// A closed outline of cubic Bezier segments: pts = p0, c1, c2, p1, c1, c2, p2, ... (last point joins p0).
Shape bezierShape(const std::vector<Vec>& pts, int steps = 12);
// Rotated/scaled copy: the shape is evaluated in a frame rotated by `deg` about (cx, cy).
Shape transformed(const Shape& s, float cx, float cy, float deg, float sx = 1, float sy = 1);

class Canvas {
public:
    Canvas(int w, int h);
    int width() const { return w_; }
    int height() const { return h_; }

    void clear(Color c = {0, 0, 0, 0});
    void fill(const Shape& s, const Paint& p, float opacity = 1.f);
    void fill(const Shape& s, Color c, float opacity = 1.f) { fill(s, solid(c), opacity); }
    void stroke(const Shape& s, float width, const Paint& p, float opacity = 1.f);
    void stroke(const Shape& s, float width, Color c, float opacity = 1.f) { stroke(s, width, solid(c), opacity); }
    // Soft blurred copy of the shape, for drop shadows and glows.
    void shadow(const Shape& s, float blur, Color c, float dx = 0, float dy = 0);
    void glow(const Shape& s, float radius, Color c) { shadow(s, radius, c); }
    // A standard game-piece look: shadow, body, dark outline, top highlight.
    void piece(const Shape& s, const Paint& body, Color outline, float outlineW = 3.f, float highlight = 0.35f);
    // Seeded film grain, clipped to the current alpha.
    void grain(uint32_t seed, float amount);
    void drawCanvas(const Canvas& src, float x, float y, float opacity = 1.f);
    void drawCanvasScaled(const Canvas& src, float x, float y, float scale, float opacity = 1.f);
    // Horizontal alpha fade used by seamless tiles and light rays.
    void multiplyAlpha(const std::function<float(float, float)>& f);

    // One pixel blended with coverage; out-of-range pixels are ignored.
    void plot(int x, int y, Color straight, float cover);
    Color at(int x, int y) const;  // premultiplied
    const std::vector<float>& data() const { return px_; }
    // 8-bit straight RGBA, rows top to bottom.
    std::vector<uint8_t> rgba8() const;
    bool savePng(const std::string& path) const;

private:
    void blendPixel(int x, int y, Color straight, float cover);
    void raster(const Box& b, const std::function<float(float, float)>& coverage, const Paint& p, float opacity);

    int w_, h_;
    std::vector<float> px_;
};

}  // namespace artgen
