#include "engine/render/FrameRecorder.h"

namespace engine {

namespace {
constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
}  // namespace

void FrameRecorder::mix(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ bytes[i]) * kFnvPrime;
}

void FrameRecorder::beginFrame(Color clear) {
    commands_.clear();
    drawCount_ = 0;
    viewport_ = target_.viewport();
    clear_ = clear;
    hash_ = kFnvOffset;
    mix(&clear, sizeof clear);
    mix(&viewport_.windowWidth, sizeof viewport_.windowWidth);
    mix(&viewport_.windowHeight, sizeof viewport_.windowHeight);
}

TextureHandle* FrameRecorder::texture(const std::string& file) {
    const bool known = target_.findTexture(file) != nullptr;
    TextureHandle* t = target_.texture(file);
    if (!known && t) mix(&t, sizeof t);  // a picture loaded this frame
    return t;
}

TextureHandle* FrameRecorder::textureFromSurface(const std::string& key, SDL_Surface* surface) {
    TextureHandle* t = target_.textureFromSurface(key, surface);
    // New pixels may sit at an address an older texture had: always a change.
    static const char kMade = 'm';
    mix(&kMade, 1);
    mix(&t, sizeof t);
    return t;
}

void FrameRecorder::releaseTexture(const std::string& key) {
    static const char kReleased = 'r';
    mix(&kReleased, 1);
    target_.releaseTexture(key);
}

void FrameRecorder::drawQuad(const TextureHandle* tex, const RenderVertex (&corners)[4], Color tint) {
    Command c{Kind::QUAD, tex, {corners[0], corners[1], corners[2], corners[3]}, tint, {}};
    commands_.push_back(c);
    ++drawCount_;
    mix(&tex, sizeof tex);
    if (tex) {
        mix(&tex->width, sizeof tex->width);
        mix(&tex->height, sizeof tex->height);
    }
    mix(corners, sizeof corners);
    mix(&tint, sizeof tint);
}

void FrameRecorder::setClip(const ClipRect* rect) {
    Command c{rect ? Kind::CLIP : Kind::CLIP_OFF, nullptr, {}, {}, rect ? *rect : ClipRect{}};
    commands_.push_back(c);
    mix(&c.kind, sizeof c.kind);
    mix(&c.clip, sizeof c.clip);
}

void FrameRecorder::replay() {
    target_.beginFrame(clear_);
    for (const Command& c : commands_) {
        switch (c.kind) {
        case Kind::QUAD: target_.drawQuad(c.tex, c.corners, c.tint); break;
        case Kind::CLIP: target_.setClip(&c.clip); break;
        case Kind::CLIP_OFF: target_.setClip(nullptr); break;
        }
    }
    target_.endFrame();
}

}  // namespace engine
