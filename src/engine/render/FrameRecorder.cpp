#include "engine/render/FrameRecorder.h"

#include <algorithm>
#include <cmath>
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
    quads_.clear();
    clip_.reset();
    ambient_ = false;
    drawCount_ = 0;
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
    Quad q{tex, tex ? tex->serial : 0, {corners[0], corners[1], corners[2], corners[3]}, tint,
           clip_.has_value(), ambient_, clip_.value_or(ClipRect{}), {}};
    // Pixels the quad can touch: its corners' box, widened by a pixel for the rasteriser's
    // rounding and filtering, cut to the clip.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        float px, py;
        worldToWindow(corners[i].x, corners[i].y, px, py);
        x0 = i ? std::min(x0, px) : px, x1 = i ? std::max(x1, px) : px;
        y0 = i ? std::min(y0, py) : py, y1 = i ? std::max(y1, py) : py;
    }
    if (std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) {
        auto pixel = [](float v) {  // clamped well inside int
            return static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f));
        };
        const int ix0 = pixel(std::floor(x0)) - 1, iy0 = pixel(std::floor(y0)) - 1;
        const int ix1 = pixel(std::ceil(x1)) + 1, iy1 = pixel(std::ceil(y1)) + 1;
        q.bounds = PixelRect{ix0, iy0, ix1 - ix0, iy1 - iy0}.intersect(clipPixels(clip_ ? &*clip_ : nullptr));
    } else {
        q.bounds = clipPixels(clip_ ? &*clip_ : nullptr);  // unknown reach: all it may touch
    }
    quads_.push_back(q);
    ++drawCount_;
    // The fields word by word, inline: this runs for every quad of every frame.
    std::uint64_t h = step(hash_, reinterpret_cast<std::uintptr_t>(tex));
    if (tex) h = step(step(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(tex->width)) << 32 |
                                  static_cast<std::uint32_t>(tex->height)),
                      tex->serial);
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
    if (rect)
        clip_ = *rect;
    else
        clip_.reset();
    const char kind = rect ? 'c' : 'n';
    const ClipRect c = rect ? *rect : ClipRect{};
    mix(&kind, sizeof kind);
    mix(&c, sizeof c);
}

bool FrameRecorder::Quad::sameAs(const Quad& o) const {
    auto sameClip = [](const ClipRect& a, const ClipRect& b) {
        return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
    };
    if (tex != o.tex || serial != o.serial || clipped != o.clipped || ambient != o.ambient ||
        (clipped && !sameClip(clip, o.clip)))
        return false;
    if (tint.r != o.tint.r || tint.g != o.tint.g || tint.b != o.tint.b || tint.a != o.tint.a) return false;
    for (int i = 0; i < 4; ++i) {
        const RenderVertex &a = corners[i], &b = o.corners[i];
        if (a.x != b.x || a.y != b.y || a.u != b.u || a.v != b.v) return false;
    }
    return true;
}

void FrameRecorder::addChange(const Quad& q) {
    if (q.bounds.empty()) return;  // draws nothing anywhere
    regions_.push_back(q.bounds);
    onlyAmbient_ = onlyAmbient_ && q.ambient;
}

// Joins regions that overlap or sit so close that one pass over both costs less than two;
// many small ones end as their common box.
void FrameRecorder::mergeRegions() {
    constexpr long long kJoinSlack = 64 * 64;  // pixels worth redrawing to save a pass
    constexpr std::size_t kMostRegions = 8;
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < regions_.size() && !joined; ++i)
            for (std::size_t j = i + 1; j < regions_.size(); ++j) {
                const PixelRect u = regions_[i].unite(regions_[j]);
                if (u.area() > regions_[i].area() + regions_[j].area() + kJoinSlack &&
                    regions_[i].intersect(regions_[j]).empty() && regions_.size() <= kMostRegions)
                    continue;
                regions_[i] = u;
                regions_.erase(regions_.begin() + static_cast<std::ptrdiff_t>(j));
                joined = true;
                break;
            }
    }
}

// A pixel outside every changed quad's old and new bounds is covered by the same quads, in
// the same order, with the same clips, in both frames, so it keeps its colour.
FrameRecorder::Redraw FrameRecorder::findChanges() {
    regions_.clear();
    onlyAmbient_ = false;
    const Viewport& a = shownViewport_;
    const Viewport& b = viewport_;
    const bool sameView = a.windowWidth == b.windowWidth && a.windowHeight == b.windowHeight && a.x == b.x &&
                          a.y == b.y && a.scale == b.scale;
    const bool sameClear = shownClear_.r == clear_.r && shownClear_.g == clear_.g && shownClear_.b == clear_.b &&
                           shownClear_.a == clear_.a;
    if (!shownValid_ || shownPresent_ != target_.framesPresented() || !sameView || !sameClear ||
        target_.screenshotPending())
        return Redraw::WholeKept;
    onlyAmbient_ = true;
    const std::size_t n = shown_.size(), m = quads_.size();
    if (n == m) {
        for (std::size_t i = 0; i < n; ++i)
            if (!shown_[i].sameAs(quads_[i])) addChange(shown_[i]), addChange(quads_[i]);
    } else {
        // Quads added or removed: what lies between the common head and tail changed.
        std::size_t head = 0, tail = 0;
        while (head < n && head < m && shown_[head].sameAs(quads_[head])) ++head;
        while (tail < n - head && tail < m - head && shown_[n - 1 - tail].sameAs(quads_[m - 1 - tail])) ++tail;
        for (std::size_t i = head; i < n - tail; ++i) addChange(shown_[i]);
        for (std::size_t i = head; i < m - tail; ++i) addChange(quads_[i]);
    }
    if (regions_.empty()) return Redraw::None;
    mergeRegions();
    long long changed = 0;
    for (const PixelRect& r : regions_) changed += r.area();
    const double window = static_cast<double>(b.windowWidth) * b.windowHeight;
    if (static_cast<double>(changed) > fullFrameShare * window) {
        regions_.clear();
        return Redraw::Whole;
    }
    return Redraw::Part;
}

// Replays the quads (those touching `region`, when given), setting each clip as it changes.
void FrameRecorder::drawQuads(const PixelRect* region) {
    const ClipRect* clip = nullptr;
    bool clipSet = false;
    for (const Quad& q : quads_) {
        if (region && q.bounds.intersect(*region).empty()) continue;
        const bool same = clipSet && (q.clipped == (clip != nullptr)) &&
                          (!q.clipped || (clip->minX == q.clip.minX && clip->minY == q.clip.minY &&
                                          clip->maxX == q.clip.maxX && clip->maxY == q.clip.maxY));
        if (!same) {
            clip = q.clipped ? &q.clip : nullptr;
            target_.setClip(clip);
            clipSet = true;
        }
        target_.drawQuad(q.tex, q.corners, q.tint);
    }
    target_.setClip(nullptr);
}

void FrameRecorder::replay(Draw how) {
    Redraw redraw = how == Draw::Full ? Redraw::Whole : findChanges();
    if (how == Draw::Full) regions_.clear(), onlyAmbient_ = false;
    if (redraw == Redraw::Part && !target_.beginPartialFrame()) redraw = Redraw::WholeKept;
    switch (redraw) {
    case Redraw::None: break;  // no pixel differs from the frame on screen
    case Redraw::Part:
        for (const PixelRect& r : regions_) {
            target_.beginRegion(clear_, r);
            drawQuads(&r);
        }
        target_.endFrame();
        break;
    case Redraw::Whole:
    case Redraw::WholeKept:
        regions_.clear();
        // Keeping a frame may cost a copy per frame; worth it only when the next may be partial.
        target_.keepFrames(redraw == Redraw::WholeKept);
        target_.beginFrame(clear_);
        drawQuads(nullptr);
        target_.endFrame();
        break;
    }
    shown_.swap(quads_);
    shownClear_ = clear_;
    shownViewport_ = viewport_;
    shownPresent_ = target_.framesPresented();
    shownValid_ = true;
}

}  // namespace engine
