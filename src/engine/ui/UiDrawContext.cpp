/*
 * Turns picture paths and panel looks into backend textures for widgets to draw. The memo
 * overloads answer at once while the request and the texture epoch are unchanged, and otherwise
 * call the plain ones, which search by path or by a built key. With resources set, a path is tried
 * as a packaged file and then through the remote lookup; without them it goes straight to the
 * backend as a file path.
 */
#include "engine/ui/UiDrawContext.h"

#include "engine/assets/Resources.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Shapes.h"
#include "engine/ui/KeyText.h"

namespace engine {

TextureHandle* UiDrawContext::image(const std::string& path) const {
    if (path.empty()) return nullptr;
    if (resources_) {
        std::optional<std::string> packaged;
        if (packaged_) {
            auto it = packaged_->find(path);
            if (it == packaged_->end()) {
                auto file = resources_->path(path);
                it = packaged_->emplace(path, file ? std::optional<std::string>(file->string()) : std::nullopt).first;
            }
            packaged = it->second;
        } else if (auto file = resources_->path(path)) {
            packaged = file->string();
        }
        if (packaged) return backend_.texture(*packaged);
        // The remote answer is not stored in packaged_, so a later call asks again and can find a
        // file that has arrived since.
        if (remote_ && *remote_)
            if (auto file = (*remote_)(path)) return backend_.texture(file->string());
        return nullptr;
    }
    return backend_.texture(path);
}

TextureHandle* UiDrawContext::image(const std::string& path, ImageMemo& memo) const {
    if (memo.texture && memo.epoch == backend_.textureEpoch() && memo.path == path) return memo.texture;
    memo.texture = image(path);
    // The epoch is read after the lookup, so that a change made while loading the texture does not
    // outdate this memo at once.
    memo.epoch = backend_.textureEpoch();
    if (memo.texture) memo.path = path;
    return memo.texture;
}

TextureHandle* UiDrawContext::panel(int width, int height, const PanelLook& look, PanelMemo& memo) const {
    if (memo.texture && memo.epoch == backend_.textureEpoch() && memo.width == width && memo.height == height &&
        memo.look == look)
        return memo.texture;
    memo.texture = panel(width, height, look);
    memo.epoch = backend_.textureEpoch();
    memo.width = width;
    memo.height = height;
    memo.look = look;
    return memo.texture;
}

TextureHandle* UiDrawContext::panel(int width, int height, const PanelLook& l) const {
    // "panel#<w>x<h>|<top rgba>|<bottom rgba>|<border rgba>|<border width>|<radius>", colours in
    // lower-case hex; built by hand into a reused buffer, as this runs many times a frame.
    std::string& key = panelKey_;
    key.assign("panel#");
    appendInt(key, width);
    key.push_back('x');
    appendInt(key, height);
    for (const Color& c : {l.top, l.bottom, l.border}) {
        key.push_back('|');
        appendColor(key, c);
    }
    key.push_back('|');
    appendInt(key, l.borderWidth);
    key.push_back('|');
    appendInt(key, l.radius);
    // A 200 by 80 panel has a key starting with panel#200x80, so equal panels in different widgets
    // share one texture.
    if (TextureHandle* t = backend_.findTexture(key)) return t;
    SurfacePtr s = makeRoundedRect(width, height, l);
    return s ? backend_.textureFromSurface(key, s.get()) : nullptr;
}

}  // namespace engine
