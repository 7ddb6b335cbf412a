/*
 * Draws through an SDL renderer that targets either a window or a memory surface. create() builds
 * the SDL objects and sets the viewport, which then positions the quads, clips and cleared area of
 * each frame. Textures live in a map by key, and replacing or releasing one moves the epoch. A
 * requested screenshot is read back in endFrame, before the frame is presented.
 */
#include "engine/render/SdlRenderBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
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

    ~Impl() {
        // Textures go first: destroying the renderer also frees its textures, and the handles
        // would then free them a second time. The renderer goes before the window or surface it
        // draws into.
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
    auto fail = [&](const std::string& what) -> std::unique_ptr<SdlRenderBackend> {
        // The SDL message is copied while the half-built backend still exists, before its cleanup
        // can make further SDL calls. That cleanup releases whatever had been created up to the
        // failure.
        if (error) *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    std::unique_ptr<SdlRenderBackend> b(new SdlRenderBackend());
    auto& im = *b->impl_;
    // SDL reads this hint when a texture is created, so it has to be set before the first one is
    // made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (o.mode == Mode::Surface) {
        im.surface = SDL_CreateRGBSurfaceWithFormat(0, o.width, o.height, 32, SDL_PIXELFORMAT_RGBA32);
        if (!im.surface) return fail("surface");
        im.renderer = SDL_CreateSoftwareRenderer(im.surface);
        if (!im.renderer) return fail("software renderer");
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("video");
        // Set only after the subsystem has started, so the destructor's quit call pairs with a
        // successful init.
        im.videoInit = true;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        flags |= o.mode == Mode::Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
        im.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                     o.height, flags);
        if (!im.window) return fail("window");
        if (!o.preferSoftware) im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_ACCELERATED);
        // Reached with no renderer either because software was preferred or because the
        // accelerated attempt failed.
        if (!im.renderer) im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_SOFTWARE);
        if (!im.renderer) return fail("renderer");
    }
    // This mode covers fills and untextured geometry; textures get their own in
    // textureFromSurface. It lets a translucent tint or clear colour mix with what lies beneath.
    SDL_SetRenderDrawBlendMode(im.renderer, SDL_BLENDMODE_BLEND);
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
    int w = 0, h = 0;
    // The output size is in real pixels, which on a high-DPI display can exceed the window size
    // SDL reports.
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    setWindowSize(w, h);
}

void SdlRenderBackend::beginFrame(Color clear) {
    drawCount_ = 0;
    SDL_Renderer* r = impl_->renderer;
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);  // letterbox bars
    // The entire output turns black, then the clear colour is painted over the design area alone,
    // leaving the bars at the sides.
    SDL_RenderClear(r);
    setClip(nullptr);
    SDL_SetRenderDrawColor(r, clear.r, clear.g, clear.b, clear.a);
    SDL_Rect vp{static_cast<int>(std::lround(viewport_.x)), static_cast<int>(std::lround(viewport_.y)),
                static_cast<int>(std::lround(kDesignWidth * viewport_.scale)),
                static_cast<int>(std::lround(kDesignHeight * viewport_.scale))};
    SDL_RenderFillRect(r, &vp);
}

void SdlRenderBackend::endFrame() {
    if (!pendingScreenshot_.empty()) {
        FrameImage img;
        screenshotError_.clear();
        if (!captureFrame(img)) {
            screenshotError_ = SDL_GetError();
        } else {
            // This surface borrows the pixels of img instead of copying them, so it is freed while
            // img is still in scope. Color's four bytes in r, g, b, a order match RGBA32, hence
            // the row length of width * 4.
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.pixels.data(), img.width, img.height, 32,
                                                                img.width * 4, SDL_PIXELFORMAT_RGBA32);
            if (!s || IMG_SavePNG(s, pendingScreenshot_.c_str()) != 0) screenshotError_ = SDL_GetError();
            if (s) SDL_FreeSurface(s);
        }
        // Cleared after a failure too, so each request is tried once; the error text stays
        // readable until the next screenshot.
        pendingScreenshot_.clear();
    }
    SDL_RenderPresent(impl_->renderer);
}

TextureHandle* SdlRenderBackend::texture(const std::string& file) {
    if (auto it = impl_->textures.find(file); it != impl_->textures.end()) return it->second.get();
    if (impl_->missing.count(file)) return nullptr;
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) {
        impl_->missing.insert(file);
        return nullptr;
    }
    TextureHandle* t = textureFromSurface(file, s);
    SDL_FreeSurface(s);
    return t;
}

TextureHandle* SdlRenderBackend::textureFromSurface(const std::string& key, SDL_Surface* surface) {
    if (!surface) return nullptr;
    // The new texture is made before the map is touched. If SDL refuses it, the old one under this
    // key stays usable and the epoch does not move.
    SDL_Texture* tex = SDL_CreateTextureFromSurface(impl_->renderer, surface);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    auto t = std::make_unique<SdlTexture>();
    t->tex = tex;
    t->width = surface->w;
    t->height = surface->h;
    auto* raw = t.get();
    auto& slot = impl_->textures[key];
    if (slot) texturesChanged();
    slot = std::move(t);
    // Forget an earlier load failure, so that once this key is released texture() will try the
    // file again.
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
    // Two triangles share the diagonal from top-left to bottom-right, following the corner order
    // of the interface.
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    // The cast is unchecked: a non-null handle must come from this backend, not from another
    // implementation. With no texture, the vertex colours alone fill the quad.
    SDL_Texture* t = tex ? static_cast<const SdlTexture*>(tex)->tex : nullptr;
    SDL_RenderGeometry(impl_->renderer, t, v, 4, kIndices, 6);
    ++drawCount_;
}

void SdlRenderBackend::setClip(const ClipRect* rect) {
    float x0 = viewport_.x, y0 = viewport_.y;
    float x1 = x0 + kDesignWidth * viewport_.scale, y1 = y0 + kDesignHeight * viewport_.scale;
    if (rect) {
        float ax, ay, bx, by;
        // World y points up and window y down, so maxY gives the top edge and minY the bottom.
        worldToWindow(rect->minX, rect->maxY, ax, ay);
        worldToWindow(rect->maxX, rect->minY, bx, by);
        x0 = std::max(x0, ax), y0 = std::max(y0, ay), x1 = std::min(x1, bx), y1 = std::min(y1, by);
    }
    SDL_Rect r{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), 0, 0};
    // Both edges are rounded before subtracting, so clips that share an edge meet without a gap or
    // overlap. Edges 10.4 and 20.6 become 10 and 21, a width of 11, whereas rounding the 10.2
    // difference would give 10.
    r.w = std::max(0, static_cast<int>(std::lround(x1)) - r.x);
    r.h = std::max(0, static_cast<int>(std::lround(y1)) - r.y);
    if (r.w == 0 || r.h == 0) {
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
    // An empty saved rectangle means clipping was off, and it is already off at this point.
    // Otherwise the clip returns, so a capture in mid-frame does not affect later draws.
    if (saved.w > 0 && saved.h > 0) SDL_RenderSetClipRect(impl_->renderer, &saved);
    return rc == 0;
}

}  // namespace engine
