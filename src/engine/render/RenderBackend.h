#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Epoch.h"
#include "engine/render/Color.h"

struct SDL_Surface;

namespace engine {

// A picture the backend can draw. Owned by the backend that made it; pointers stay valid
// until the backend releases that key or is destroyed.
class TextureHandle {
public:
    virtual ~TextureHandle() = default;
    int width = 0;
    int height = 0;
    // Never the same for two handles, even when one is made at the address of another
    // since freed: a frame remembered by (pointer, serial) is never mistaken for new pixels.
    const std::uint64_t serial = freshEpoch();
};

// One corner of a drawn quad: position in world units (screen 2 units tall, y up,
// origin at the screen centre) and texture coordinates in 0..1.
struct RenderVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
};

// Axis-aligned rectangle in world units.
struct ClipRect {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    ClipRect intersect(const ClipRect& o) const;
    bool empty() const { return maxX <= minX || maxY <= minY; }
};

// Rectangle in window pixels (x right, y down).
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(w) * h; }
    PixelRect unite(const PixelRect& o) const;      // the smallest rectangle holding both
    PixelRect intersect(const PixelRect& o) const;  // empty when they do not overlap
};

// RGBA8 copy of a drawn frame, window pixels, row-major from the top-left.
struct FrameImage {
    int width = 0, height = 0;
    std::vector<Color> pixels;
    Color at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Where the 720 x 1280 design lands inside the window (letterboxed, centred).
struct Viewport {
    int windowWidth = 0, windowHeight = 0;
    float x = 0, y = 0, scale = 1;  // design pixel -> window pixel
};

// Drawing interface. Frames are beginFrame, any number of draws, endFrame (which presents).
// All calls on the main thread.
class RenderBackend {
public:
    static constexpr int kDesignWidth = 720;
    static constexpr int kDesignHeight = 1280;
    // World units per design pixel (the UI root's scale).
    static constexpr float kUnitsPerPixel = 2.0f / kDesignHeight;

    virtual ~RenderBackend() = default;

    virtual void beginFrame(Color clear) = 0;
    // Presents the frame; a pending screenshot is written first.
    virtual void endFrame() = 0;

    // Partial frames. A backend that keeps the frame it presented last can redraw parts of it:
    // beginPartialFrame() starts a frame on top of those pixels (false: this backend keeps
    // none, or they are gone since, e.g. after a resize; draw a full frame instead). Each
    // beginRegion(clear, r) then clears `r` exactly as beginFrame would and confines every
    // draw and clip after it to `r`, until the next beginRegion or endFrame.
    virtual bool beginPartialFrame() { return false; }
    virtual void beginRegion(Color /*clear*/, const PixelRect& /*region*/) {}
    // Whether the full frames begun from now on are to be kept for partial redraws (on a
    // renderer that must draw them aside and copy them to the window, keeping costs a copy).
    virtual void keepFrames(bool /*keep*/) {}
    // The window pixels a clip of `rect` (world units; nullptr = none) leaves drawable:
    // the design area, cut to `rect`, in whole pixels, as setClip applies it.
    PixelRect clipPixels(const ClipRect* rect) const;

    // Picture file (PNG/JPEG), cached by path. nullptr when it cannot be read.
    virtual TextureHandle* texture(const std::string& file) = 0;
    // Makes (or replaces) the texture stored under `key` from `surface`; the surface stays the caller's.
    virtual TextureHandle* textureFromSurface(const std::string& key, SDL_Surface* surface) = 0;
    virtual TextureHandle* findTexture(const std::string& key) const = 0;
    virtual void releaseTexture(const std::string& key) = 0;

    // Corners in order top-left, top-right, bottom-right, bottom-left. A null texture fills with `tint`.
    virtual void drawQuad(const TextureHandle* tex, const RenderVertex (&corners)[4], Color tint) = 0;
    // Restricts drawing to `rect` (world units) inside the design area; nullptr = the whole design area.
    virtual void setClip(const ClipRect* rect) = 0;

    // Reads back what has been drawn in the current frame (call before endFrame).
    virtual bool captureFrame(FrameImage& out) = 0;
    // The next endFrame saves the frame to `pngPath` before presenting.
    void requestScreenshot(std::string pngPath) { pendingScreenshot_ = std::move(pngPath); }
    const std::string& lastScreenshotError() const { return screenshotError_; }
    bool screenshotPending() const { return !pendingScreenshot_.empty(); }

    // Current window size; the backend updates it on resize.
    virtual void setWindowSize(int width, int height);
    const Viewport& viewport() const { return viewport_; }

    // Coordinate helpers. Design pixels have their origin at the top-left, y down (like a screenshot).
    void worldToWindow(float wx, float wy, float& px, float& py) const;
    void windowToDesign(float px, float py, float& dx, float& dy) const;
    static void designToWorld(float dx, float dy, float& wx, float& wy);
    static void worldToDesign(float wx, float wy, float& dx, float& dy);

    // Number of quads drawn since the last beginFrame (for tests and the bench).
    int drawCount() const { return drawCount_; }
    // Frames presented so far: a caller that redraws parts of its own last frame checks that
    // nobody presented another since.
    std::uint64_t framesPresented() const { return framesPresented_; }

    // Changes whenever a texture of this backend is released or replaced, and is never the
    // same for two backends: a TextureHandle* remembered with the epoch it was found in
    // stays valid while the epoch holds (widgets keep theirs across frames).
    // A backend that makes its textures in another (a recorder) reports that one's.
    virtual std::uint64_t textureEpoch() const { return epoch_; }

protected:
    RenderBackend() : epoch_(freshEpoch()) {}
    // Call when a texture is released or replaced (before or after, in the same call).
    void texturesChanged() { epoch_ = freshEpoch(); }

    Viewport viewport_;
    std::string pendingScreenshot_;
    std::string screenshotError_;
    int drawCount_ = 0;
    std::uint64_t framesPresented_ = 0;  // endFrame counts

private:
    std::uint64_t epoch_;
};

// Draws nothing, keeps texture sizes: for tests and headless runs without a display.
class NullRenderBackend final : public RenderBackend {
public:
    NullRenderBackend(int windowWidth = 450, int windowHeight = 800);
    ~NullRenderBackend() override;
    void beginFrame(Color) override { drawCount_ = 0; }
    void endFrame() override {
        pendingScreenshot_.clear();
        ++framesPresented_;
    }
    TextureHandle* texture(const std::string& file) override;
    TextureHandle* textureFromSurface(const std::string& key, SDL_Surface* surface) override;
    TextureHandle* findTexture(const std::string& key) const override;
    void releaseTexture(const std::string& key) override;
    void drawQuad(const TextureHandle*, const RenderVertex (&)[4], Color) override { ++drawCount_; }
    void setClip(const ClipRect*) override {}
    bool captureFrame(FrameImage&) override { return false; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
