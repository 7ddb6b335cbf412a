/*
 * Stores draw calls in a command list while folding their contents into a running hash. beginFrame
 * resets both, each later draw, clip or texture change extends the hash, and replay() sends the
 * list to the target backend. Texture calls reach the target at once, so commands can hold its
 * real handles. Those handles must still exist when replay() runs.
 */
#include "engine/render/FrameRecorder.h"

#include <cstring>

namespace engine {

namespace {
constexpr std::uint64_t kSeed = 1469598103934665603ull;
constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;

std::uint64_t step(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * kMul;
    // Multiplication carries changes only towards higher bits; the shift brings them back down to
    // the low ones.
    return h ^ (h >> 29);
}
}  // namespace

// Eight bytes a step (every quad of every frame passes here), the tail byte by byte.
void FrameRecorder::mix(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash_ = step(hash_, word);
    }
    for (; i < size; ++i) hash_ = step(hash_, bytes[i]);
}

void FrameRecorder::beginFrame(Color clear) {
    commands_.clear();
    drawCount_ = 0;
    // The inherited coordinate helpers read the recorder's own viewport, so it is copied from the
    // target each frame. Hashing its size below makes a resize count as a change.
    viewport_ = target_.viewport();
    clear_ = clear;
    hash_ = kSeed;
    mix(&clear, sizeof clear);
    mix(&viewport_.windowWidth, sizeof viewport_.windowWidth);
    mix(&viewport_.windowHeight, sizeof viewport_.windowHeight);
}

TextureHandle* FrameRecorder::texture(const std::string& file) {
    // Ask before texture() is called, because that call may load the file and make it known.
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
    // The fields word by word, inline: this runs for every quad of every frame.
    std::uint64_t h = step(hash_, reinterpret_cast<std::uintptr_t>(tex));
    // Width fills the upper half and height the lower, so 64 x 32 and 32 x 64 give different
    // words. The unsigned casts keep a sign bit from spreading into the other half.
    if (tex) h = step(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(tex->width)) << 32 |
                             static_cast<std::uint32_t>(tex->height));
    static_assert(sizeof corners % 8 == 0);
    const auto* words = reinterpret_cast<const unsigned char*>(corners);
    for (std::size_t i = 0; i < sizeof corners; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, words + i, 8);
        h = step(h, w);
    }
    std::uint32_t rgba;
    static_assert(sizeof tint == sizeof rgba);
    std::memcpy(&rgba, &tint, sizeof rgba);
    hash_ = step(h, rgba);
}

void FrameRecorder::setClip(const ClipRect* rect) {
    // The rectangle is copied because the caller's pointer need not outlive this call, while
    // replay() comes later.
    Command c{rect ? Kind::CLIP : Kind::CLIP_OFF, nullptr, {}, {}, rect ? *rect : ClipRect{}};
    commands_.push_back(c);
    // The kind separates "clip off" from a clip whose rectangle is all zeros.
    mix(&c.kind, sizeof c.kind);
    mix(&c.clip, sizeof c.clip);
}

// The list is left intact, so the same recording can be replayed again until the next beginFrame.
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
