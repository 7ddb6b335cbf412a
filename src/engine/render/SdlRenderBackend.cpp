/*
 * Draws quads through an SDL renderer onto a window or a memory surface. When the renderer can
 * redraw parts, a full frame may be drawn in a texture, which endFrame copies to the window and
 * leaves bound, so a following beginPartialFrame and beginRegion can paint over its pixels. Flags
 * in Impl carry that state between calls: beginFrame takes keepNext into aside, and endFrame turns
 * aside into frameKept. A resize has to go through refreshWindowSize, which rebuilds the texture
 * and drops the kept frame.
 */
#include "engine/render/SdlRenderBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace engine {

namespace {
struct SdlTexture final : TextureHandle {
    SDL_Texture* tex = nullptr;
    ~SdlTexture() override {
        if (tex) SDL_DestroyTexture(tex);
    }
};
}  // namespace

struct SdlRenderBackend::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // Mode::Surface target
    std::unordered_map<std::string, std::unique_ptr<SdlTexture>> textures;
    std::unordered_set<std::string> missing;
    bool videoInit = false;
    // The frame is drawn here and copied to the window, so its pixels outlive a present
    // (an accelerated window's own buffer is undefined after one). Null when the renderer
    // redraws no parts (see create) or has no targets.
    SDL_Texture* frame = nullptr;
    bool keepsFrames = false;  // the renderer can redraw parts of the last frame
    bool keepNext = true;      // keepFrames(): full frames go to `frame`
    bool aside = false;        // this frame is drawn in `frame`
    bool frameKept = false;    // the last frame presented is kept
    std::optional<PixelRect> region;  // beginRegion's, until endFrame

    // Textures go before their renderer, since SDL_DestroyRenderer frees the textures it still has
    // and the handles would then destroy them a second time. The surface outlives the software
    // renderer that draws into it, and the video subsystem is shut down last.
    ~Impl() {
        if (frame) SDL_DestroyTexture(frame);
        textures.clear();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (surface) SDL_FreeSurface(surface);
        if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

SdlRenderBackend::SdlRenderBackend() : impl_(std::make_unique<Impl>()) {}
SdlRenderBackend::~SdlRenderBackend() = default;

std::unique_ptr<SdlRenderBackend> SdlRenderBackend::create(const Options& o, std::string* error) {
    // The SDL error text is copied before b goes out of scope and its destructor releases what had
    // been made so far.
    auto fail = [&](const std::string& what) -> std::unique_ptr<SdlRenderBackend> {
        if (error) *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    std::unique_ptr<SdlRenderBackend> b(new SdlRenderBackend());
    auto& im = *b->impl_;
    // SDL reads this hint when a texture is created, so it has to be set before the first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (o.mode == Mode::Surface) {
        im.surface = SDL_CreateRGBSurfaceWithFormat(0, o.width, o.height, 32, SDL_PIXELFORMAT_RGBA32);
        if (!im.surface) return fail("surface");
        im.renderer = SDL_CreateSoftwareRenderer(im.surface);
        if (!im.renderer) return fail("software renderer");
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("video");
        im.videoInit = true;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        flags |= o.mode == Mode::Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
        im.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                     o.height, flags);
        if (!im.window) return fail("window");
        if (!o.preferSoftware) im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_ACCELERATED);
        if (!im.renderer) im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_SOFTWARE);
        if (!im.renderer) return fail("renderer");
    }
    SDL_SetRenderDrawBlendMode(im.renderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(im.renderer, &info);
    // The software renderer samples a scaled picture differently when a clip cuts it, so a
    // part redrawn under a region's clip would not match the full frame: it draws in full.
    const bool software = info.flags & SDL_RENDERER_SOFTWARE;
    im.keepsFrames = !software && (info.flags & SDL_RENDERER_TARGETTEXTURE);
    b->refreshWindowSize();
    return b;
}

SDL_Window* SdlRenderBackend::window() const { return impl_->window; }
SDL_Renderer* SdlRenderBackend::sdlRenderer() const { return impl_->renderer; }

std::string SdlRenderBackend::rendererName() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(impl_->renderer, &info) != 0 || !info.name) return "unknown";
    return info.name;
}

void SdlRenderBackend::refreshWindowSize() {
    auto& im = *impl_;
    im.frameKept = false;
    if (im.frame) {
        // Unbinding comes before the size query too, because SDL_GetRendererOutputSize reports the
        // size of a bound target texture instead of the window's.
        SDL_SetRenderTarget(im.renderer, nullptr);
        SDL_DestroyTexture(im.frame);
        im.frame = nullptr;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(im.renderer, &w, &h);
    setWindowSize(w, h);
    if (!im.keepsFrames) return;
    im.frame = SDL_CreateTexture(im.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (im.frame) {
        // Copied 1:1 and opaque: the window gets exactly the frame's pixels.
        SDL_SetTextureBlendMode(im.frame, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(im.frame, SDL_ScaleModeNearest);
    }
    // Binding is tried once and undone, since a texture that was created may still be refused as a
    // target. A failure clears keepsFrames, so later resizes return before trying again.
    if (!im.frame || SDL_SetRenderTarget(im.renderer, im.frame) != 0 || SDL_SetRenderTarget(im.renderer, nullptr) != 0) {
        // No target: draw straight to the window, in full frames.
        if (im.frame) SDL_DestroyTexture(im.frame);
        im.frame = nullptr;
        im.keepsFrames = false;
    }
}

// Takes effect at the next beginFrame, which copies the flag into aside; a frame already begun
// finishes where it started.
void SdlRenderBackend::keepFrames(bool keep) { impl_->keepNext = keep; }

void SdlRenderBackend::beginFrame(Color clear) {
    auto& im = *impl_;
    drawCount_ = 0;
    im.region.reset();
    im.frameKept = false;  // until this frame is presented
    if (im.frame) {
        im.aside = im.keepNext;
        SDL_SetRenderTarget(im.renderer, im.aside ? im.frame : nullptr);
    }
    clearArea(clear, PixelRect{0, 0, viewport_.windowWidth, viewport_.windowHeight});
}

// Nothing is cleared or bound here: when a frame was kept, endFrame left the renderer drawing into
// its texture, and those pixels stay until beginRegion clears some. aside is still true from that
// frame, so endFrame keeps the result again.
bool SdlRenderBackend::beginPartialFrame() {
    drawCount_ = 0;
    impl_->region.reset();
    return impl_->keepsFrames && impl_->frameKept;
}

void SdlRenderBackend::beginRegion(Color clear, const PixelRect& region) {
    // Stored before clearArea runs, because clearArea and the setClip inside it both read the
    // region.
    impl_->region = region.intersect(PixelRect{0, 0, viewport_.windowWidth, viewport_.windowHeight});
    clearArea(clear, *impl_->region);
}

// Letterbox bars in black, the design area in `clear`, within `area`; the clip is left at
// the design area (within the region, if one is set).
void SdlRenderBackend::clearArea(Color clear, const PixelRect& area) {
    SDL_Renderer* r = impl_->renderer;
    const SDL_Rect all{area.x, area.y, area.w, area.h};
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);  // letterbox bars
    // SDL_RenderClear ignores the clip and wipes the whole target, so a region is cleared with a
    // filled rectangle that leaves the other kept pixels alone.
    if (impl_->region)
        SDL_RenderFillRect(r, &all);
    else
        SDL_RenderClear(r);
    // Set before the fill below, which covers the full design area: in a region, this clip is what
    // confines it.
    setClip(nullptr);
    SDL_SetRenderDrawColor(r, clear.r, clear.g, clear.b, clear.a);
    SDL_Rect vp{static_cast<int>(std::lround(viewport_.x)), static_cast<int>(std::lround(viewport_.y)),
                static_cast<int>(std::lround(kDesignWidth * viewport_.scale)),
                static_cast<int>(std::lround(kDesignHeight * viewport_.scale))};
    SDL_RenderFillRect(r, &vp);
}

void SdlRenderBackend::endFrame() {
    // The read comes before the target switch and the present, while the renderer still points at
    // the finished frame. A failure is kept as text in screenshotError_, and the request is
    // dropped either way.
    if (!pendingScreenshot_.empty()) {
        FrameImage img;
        screenshotError_.clear();
        if (!captureFrame(img)) {
            screenshotError_ = SDL_GetError();
        } else {
            // The surface borrows img.pixels without copying them, so img must live until the
            // surface is freed.
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.pixels.data(), img.width, img.height, 32,
                                                                img.width * 4, SDL_PIXELFORMAT_RGBA32);
            if (!s || IMG_SavePNG(s, pendingScreenshot_.c_str()) != 0) screenshotError_ = SDL_GetError();
            if (s) SDL_FreeSurface(s);
        }
        pendingScreenshot_.clear();
    }
    auto& im = *impl_;
    im.region.reset();
    ++framesPresented_;
    if (!im.frame) {  // straight to the window: not kept
        SDL_RenderPresent(im.renderer);
        return;
    }
    im.frameKept = im.aside;
    if (im.aside) {
        SDL_SetRenderTarget(im.renderer, nullptr);
        // A clip left here could cut the copy, which has to reach the letterbox bars too.
        SDL_RenderSetClipRect(im.renderer, nullptr);
        SDL_RenderCopy(im.renderer, im.frame, nullptr, nullptr);
    }
    SDL_RenderPresent(im.renderer);
    // Bound again so that a partial frame draws over the kept pixels; beginFrame picks its target
    // afresh.
    if (im.aside) SDL_SetRenderTarget(im.renderer, im.frame);
}

TextureHandle* SdlRenderBackend::texture(const std::string& file) {
    if (auto it = impl_->textures.find(file); it != impl_->textures.end()) return it->second.get();
    if (impl_->missing.count(file)) return nullptr;
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) {
        // Only an unreadable file is remembered; if making the texture fails below, the next call
        // reads the file again.
        impl_->missing.insert(file);
        return nullptr;
    }
    TextureHandle* t = textureFromSurface(file, s);
    SDL_FreeSurface(s);
    return t;
}

TextureHandle* SdlRenderBackend::textureFromSurface(const std::string& key, SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(impl_->renderer, surface);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    auto t = std::make_unique<SdlTexture>();
    t->tex = tex;
    t->width = surface->w;
    t->height = surface->h;
    auto* raw = t.get();
    auto& slot = impl_->textures[key];
    // Replacing destroys the old handle, so the epoch changes to tell holders of its pointer to
    // look it up again; a first insertion leaves it alone.
    if (slot) texturesChanged();
    slot = std::move(t);
    impl_->missing.erase(key);
    return raw;
}

TextureHandle* SdlRenderBackend::findTexture(const std::string& key) const {
    auto it = impl_->textures.find(key);
    return it == impl_->textures.end() ? nullptr : it->second.get();
}

void SdlRenderBackend::releaseTexture(const std::string& key) {
    if (impl_->textures.erase(key)) texturesChanged();
}

void SdlRenderBackend::drawQuad(const TextureHandle* tex, const RenderVertex (&c)[4], Color tint) {
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        float px, py;
        worldToWindow(c[i].x, c[i].y, px, py);
        v[i].position = {px, py};
        v[i].color = {tint.r, tint.g, tint.b, tint.a};
        v[i].tex_coord = {c[i].u, c[i].v};
    }
    // Two triangles that share the diagonal from top-left to bottom-right.
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    // The cast relies on the handle coming from this backend. With a null texture SDL fills the
    // triangles with the vertex colours, here the tint.
    SDL_Texture* t = tex ? static_cast<const SdlTexture*>(tex)->tex : nullptr;
    SDL_RenderGeometry(impl_->renderer, t, v, 4, kIndices, 6);
    ++drawCount_;
}

void SdlRenderBackend::setClip(const ClipRect* rect) {
    PixelRect p = clipPixels(rect);
    // Cutting to the region keeps clips set during a partial redraw from reaching pixels outside
    // it: region {0,0,100,100} and clip {80,90,50,50} give {80,90,20,10}.
    if (impl_->region) p = p.intersect(*impl_->region);
    SDL_Rect r{p.x, p.y, p.w, p.h};
    if (p.empty()) {
        // SDL treats an empty clip rect as "no clipping"; keep one hidden pixel instead.
        r = {-1, -1, 1, 1};
    }
    SDL_RenderSetClipRect(impl_->renderer, &r);
}

bool SdlRenderBackend::captureFrame(FrameImage& out) {
    int w = viewport_.windowWidth, h = viewport_.windowHeight;
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<size_t>(w) * h, Color{});
    SDL_Rect* clip = nullptr;  // read the whole output regardless of the clip rect
    SDL_Rect saved;
    SDL_RenderGetClipRect(impl_->renderer, &saved);
    SDL_RenderSetClipRect(impl_->renderer, clip);
    int rc = SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), w * 4);
    // A saved size of 0 means no clip was set, so there is nothing to restore.
    if (saved.w > 0 && saved.h > 0) SDL_RenderSetClipRect(impl_->renderer, &saved);
    return rc == 0;
}

}  // namespace engine
