/*
 * Converts between the coordinate spaces shared by the backends and implements a backend that
 * tracks picture sizes without drawing. World units pass through design pixels to window pixels,
 * using the scale and offset that setWindowSize stores in viewport_, so a size has to be set
 * before the conversions. clipPixels takes the same path to turn a world rectangle into whole
 * pixels. The null backend keeps handles by key and changes the texture epoch when one is replaced
 * or released.
 */
#include "engine/render/RenderBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine {

ClipRect ClipRect::intersect(const ClipRect& o) const {
    return {std::max(minX, o.minX), std::max(minY, o.minY), std::min(maxX, o.maxX), std::min(maxY, o.maxY)};
}

PixelRect PixelRect::unite(const PixelRect& o) const {
    // An empty operand is skipped, or its position would stretch the result. Otherwise {10,10,5,5}
    // and {20,12,5,5} give {10,10,15,7}.
    if (empty()) return o;
    if (o.empty()) return *this;
    const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    return {x0, y0, std::max(x + w, o.x + o.w) - x0, std::max(y + h, o.y + o.h) - y0};
}

PixelRect PixelRect::intersect(const PixelRect& o) const {
    const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect RenderBackend::clipPixels(const ClipRect* rect) const {
    float x0 = viewport_.x, y0 = viewport_.y;
    float x1 = x0 + kDesignWidth * viewport_.scale, y1 = y0 + kDesignHeight * viewport_.scale;
    if (rect) {
        float ax, ay, bx, by;
        // World y points up and window y down, so maxY gives the top edge and minY the bottom one.
        worldToWindow(rect->minX, rect->maxY, ax, ay);
        worldToWindow(rect->maxX, rect->minY, bx, by);
        x0 = std::max(x0, ax), y0 = std::max(y0, ay), x1 = std::min(x1, bx), y1 = std::min(y1, by);
    }
    PixelRect r{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), 0, 0};
    // Sizes come from the rounded edges, not from a rounded width, so two clips that meet at an
    // edge leave no gap or overlap: 10.4 to 20.6 gives x 10, width 11. A clip outside the design
    // area gets size 0.
    r.w = std::max(0, static_cast<int>(std::lround(x1)) - r.x);
    r.h = std::max(0, static_cast<int>(std::lround(y1)) - r.y);
    return r;
}

void RenderBackend::setWindowSize(int width, int height) {
    // At least one pixel, so the scale stays above zero; windowToDesign divides by it.
    viewport_.windowWidth = std::max(1, width);
    viewport_.windowHeight = std::max(1, height);
    float sx = static_cast<float>(viewport_.windowWidth) / kDesignWidth;
    float sy = static_cast<float>(viewport_.windowHeight) / kDesignHeight;
    // The smaller ratio fits the design in the window and the offsets centre it: 1000 x 1280 gives
    // ratios 1.39 and 1, so scale 1, x 140, y 0.
    viewport_.scale = std::min(sx, sy);
    viewport_.x = (viewport_.windowWidth - kDesignWidth * viewport_.scale) * 0.5f;
    viewport_.y = (viewport_.windowHeight - kDesignHeight * viewport_.scale) * 0.5f;
}

void RenderBackend::worldToWindow(float wx, float wy, float& px, float& py) const {
    float dx, dy;
    worldToDesign(wx, wy, dx, dy);
    px = viewport_.x + dx * viewport_.scale;
    py = viewport_.y + dy * viewport_.scale;
}

void RenderBackend::windowToDesign(float px, float py, float& dx, float& dy) const {
    dx = (px - viewport_.x) / viewport_.scale;
    dy = (py - viewport_.y) / viewport_.scale;
}

void RenderBackend::designToWorld(float dx, float dy, float& wx, float& wy) {
    wx = (dx - kDesignWidth * 0.5f) * kUnitsPerPixel;
    wy = (kDesignHeight * 0.5f - dy) * kUnitsPerPixel;
}

void RenderBackend::worldToDesign(float wx, float wy, float& dx, float& dy) {
    dx = wx / kUnitsPerPixel + kDesignWidth * 0.5f;
    dy = kDesignHeight * 0.5f - wy / kUnitsPerPixel;
}

struct NullRenderBackend::Impl {
    std::unordered_map<std::string, std::unique_ptr<TextureHandle>> textures;
    std::unordered_map<std::string, bool> missing;
};

NullRenderBackend::NullRenderBackend(int windowWidth, int windowHeight) : impl_(std::make_unique<Impl>()) {
    setWindowSize(windowWidth, windowHeight);
}

NullRenderBackend::~NullRenderBackend() = default;

TextureHandle* NullRenderBackend::texture(const std::string& file) {
    if (auto it = impl_->textures.find(file); it != impl_->textures.end()) return it->second.get();
    if (impl_->missing.count(file)) return nullptr;
    // Only the size is kept; reading the header is enough for PNG but IMG_Load is simplest.
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) {
        // Remembering the failure spares a file read on later calls for the same path.
        impl_->missing[file] = true;
        return nullptr;
    }
    TextureHandle* t = textureFromSurface(file, s);
    SDL_FreeSurface(s);
    return t;
}

TextureHandle* NullRenderBackend::textureFromSurface(const std::string& key, SDL_Surface* surface) {
    if (!surface) return nullptr;
    auto t = std::make_unique<TextureHandle>();
    t->width = surface->w;
    t->height = surface->h;
    auto* raw = t.get();
    auto& slot = impl_->textures[key];
    // Only a replacement changes the epoch: the old handle dies in the assignment below, while a
    // new key invalidates no pointer.
    if (slot) texturesChanged();
    slot = std::move(t);
    return raw;
}

TextureHandle* NullRenderBackend::findTexture(const std::string& key) const {
    auto it = impl_->textures.find(key);
    return it == impl_->textures.end() ? nullptr : it->second.get();
}

void NullRenderBackend::releaseTexture(const std::string& key) {
    if (impl_->textures.erase(key)) texturesChanged();
}

}  // namespace engine
