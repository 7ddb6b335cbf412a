#pragma once
// Records one frame's draw calls instead of drawing them, so the UI can tell whether the
// frame differs from the one on screen and hand it to the real backend only when it does.
// Textures are made and looked up in the target backend (the recorder forwards those calls);
// a texture made or released while recording counts as a change.
//
//   recorder.beginFrame(clear); ...draws...; if (recorder.signature() != shown) recorder.replay();
//
// When the target keeps the last frame, replay() compares the recorded quads with those of
// the frame it replayed last and redraws only the rectangles where they differ (the old and
// the new bounds of each changed quad), every quad that touches them in order, so each pixel
// comes out as a full redraw would draw it. A frame that changes much is drawn in full.
//
// Main thread only, like every backend.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace engine {

class FrameRecorder final : public RenderBackend {
public:
    explicit FrameRecorder(RenderBackend& target) : target_(target) {}

    void beginFrame(Color clear) override;
    void endFrame() override {}  // replay() presents

    TextureHandle* texture(const std::string& file) override;
    TextureHandle* textureFromSurface(const std::string& key, SDL_Surface* surface) override;
    TextureHandle* findTexture(const std::string& key) const override { return target_.findTexture(key); }
    void releaseTexture(const std::string& key) override;
    std::uint64_t textureEpoch() const override { return target_.textureEpoch(); }

    void drawQuad(const TextureHandle* tex, const RenderVertex (&corners)[4], Color tint) override;
    void setClip(const ClipRect* rect) override;
    bool captureFrame(FrameImage&) override { return false; }  // nothing is drawn until replay()

    // A hash of everything recorded since beginFrame (clear colour, quads, clips, texture
    // changes, window size): equal signatures draw equal frames.
    std::uint64_t signature() const { return hash_; }
    // Draws the recorded frame into the target and presents it. Changes: only the changed
    // rectangles when the target still holds the frame replayed last, otherwise in full (and
    // kept, when little changed, so the next frames can be partial). Full: in full, not kept.
    enum class Draw { Changes, Full };
    void replay(Draw how = Draw::Changes);
    // The next replay() draws in full (the pixels on screen are not to be trusted).
    void forgetShownFrame() { shownValid_ = false; }
    // A frame whose changed area is above this share of the window is drawn in full.
    double fullFrameShare = 0.5;
    // Quads drawn from now on belong to widgets only an ambient animation loop moves.
    void setAmbient(bool ambient) { ambient_ = ambient; }
    // The last replay() changed only quads of ambient widgets.
    bool changedOnlyAmbient() const { return onlyAmbient_; }

private:
    struct Quad {
        const TextureHandle* tex;
        std::uint64_t serial;  // of `tex` when recorded: the pointer alone may be reused
        RenderVertex corners[4];
        Color tint;
        bool clipped;
        bool ambient;
        ClipRect clip;    // in force for this quad (world units), when `clipped`
        PixelRect bounds;  // window pixels it can touch: corners, a pixel's margin, the clip
        bool sameAs(const Quad& o) const;
    };
    void mix(const void* data, std::size_t size);
    enum class Redraw { None, Part, Whole, WholeKept };
    Redraw findChanges();  // fills regions_ (Part) and onlyAmbient_
    void addChange(const Quad& q);
    void mergeRegions();
    void drawQuads(const PixelRect* region);

    RenderBackend& target_;
    Color clear_{};
    std::optional<ClipRect> clip_;  // set by setClip while recording
    bool ambient_ = false;
    std::vector<Quad> quads_;
    std::uint64_t hash_ = 0;
    // The frame replayed last, as the target should still hold it.
    std::vector<Quad> shown_;
    Color shownClear_{};
    Viewport shownViewport_;
    std::uint64_t shownPresent_ = 0;  // the target's framesPresented() after it
    bool shownValid_ = false;
    std::vector<PixelRect> regions_;
    bool onlyAmbient_ = false;
};

}  // namespace engine
