#pragma once
// Records one frame's draw calls instead of drawing them, so the UI can tell whether the
// frame differs from the one on screen and hand it to the real backend only when it does.
// Textures are made and looked up in the target backend (the recorder forwards those calls);
// a texture made or released while recording counts as a change.
//
//   recorder.beginFrame(clear); ...draws...; if (recorder.signature() != shown) recorder.replay();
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
    // Draws the recorded frame into the target and presents it.
    void replay();

private:
    enum class Kind { QUAD, CLIP, CLIP_OFF };
    struct Command {
        Kind kind;
        const TextureHandle* tex;
        RenderVertex corners[4];
        Color tint;
        ClipRect clip;
    };
    void mix(const void* data, std::size_t size);

    RenderBackend& target_;
    Color clear_{};
    std::vector<Command> commands_;
    std::uint64_t hash_ = 0;
};

}  // namespace engine
