/*
 * Draws pictures from a resource path or from bytes set at run time, each fitted to the widget's
 * local rectangle and faded by the state's alpha. setImageBytes only test-decodes and stores the
 * bytes; the next draw uploads them, as the backend is reached through the draw context. Waiting
 * bytes win over the texture key, and the key over the file.
 */
#include "engine/ui/Sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/render/RenderBackend.h"
#include "engine/ui/UiDrawContext.h"

namespace engine {

void Sprite::draw(UiDrawContext& ctx, const DrawState& st) {
    float x0, y0, x1, y1;
    localRect(x0, y0, x1, y1);
    if (x1 <= x0 || y1 <= y0) return;
    const float fill = std::clamp(fillAmount, 0.f, 1.f);
    if (fill <= 0) return;
    const float fx1 = x0 + (x1 - x0) * fill;
    Color tint = color.withAlpha(st.alpha);
    if (TextureHandle* tex = ctx.image(image, imageMemo_)) {
        int n = std::max(1, frameCount);
        int f = std::clamp(frame, 0, n - 1);
        // Cell edges as fractions of the strip: cell 2 of 4 spans 0.5 to 0.75, and a fill of 0.5
        // stops at 0.625, so the picture is cut, not squeezed.
        float u0 = static_cast<float>(f) / n, u1 = static_cast<float>(f + 1) / n;
        drawRect(ctx, st, tex, x0, y0, fx1, y1, tint, u0, 0, u0 + (u1 - u0) * fill, 1);
        return;
    }
    if (!shape) return;
    int w = static_cast<int>(std::lround(x1 - x0)), h = static_cast<int>(std::lround(y1 - y0));
    if (TextureHandle* tex = ctx.panel(w, h, look, panelMemo_)) drawRect(ctx, st, tex, x0, y0, fx1, y1, tint, 0, 0, fill, 1);
}

bool Sprite::setAnimatedProperty(std::string_view property, float value) {
    if (property == "frame") frame = static_cast<int>(value);
    else if (property == "fill") fillAmount = value;
    else return false;
    return true;
}

bool UITexture::setImageBytes(const std::string& bytes) {
    // The stream reads the string in place without a copy; an empty string gives no stream and so
    // returns false.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!s) return false;
    SDL_FreeSurface(s);
    pending_ = bytes;
    file_.clear();
    return true;
}

void UITexture::draw(UiDrawContext& ctx, const DrawState& st) {
    TextureHandle* tex = nullptr;
    if (!pending_.empty()) {
        SDL_RWops* rw = SDL_RWFromConstMem(pending_.data(), static_cast<int>(pending_.size()));
        if (SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr) {
            // Released before the new key is built, as bytes of equal length on the same object
            // give the same key again.
            if (!key_.empty()) ctx.backend().releaseTexture(key_);
            key_ = "uitex#" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "#" +
                   std::to_string(pending_.size());
            tex = ctx.backend().textureFromSurface(key_, s);
            SDL_FreeSurface(s);
        }
        // Dropped even after a failed decode, so the bytes are not decoded again each frame.
        pending_.clear();
    } else if (!key_.empty()) {
        tex = ctx.backend().findTexture(key_);
    } else if (!file_.empty()) {
        // A packaged picture by its resource path ("Texture/Menu/BG/lobby"), else a file.
        tex = ctx.image(file_, fileMemo_);
        if (!tex) tex = ctx.backend().texture(file_);
    }
    if (!tex) return;
    float x0, y0, x1, y1;
    localRect(x0, y0, x1, y1);
    drawRect(ctx, st, tex, x0, y0, x1, y1, color.withAlpha(st.alpha));
}

}  // namespace engine
