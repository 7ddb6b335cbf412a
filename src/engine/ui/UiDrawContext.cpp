#include "engine/ui/UiDrawContext.h"

#include <cstdio>

#include "engine/assets/Resources.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Shapes.h"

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
        if (remote_ && *remote_)
            if (auto file = (*remote_)(path)) return backend_.texture(file->string());
        return nullptr;
    }
    return backend_.texture(path);
}

TextureHandle* UiDrawContext::panel(int width, int height, const PanelLook& l) const {
    char key[160];
    std::snprintf(key, sizeof key, "panel#%dx%d|%02x%02x%02x%02x|%02x%02x%02x%02x|%02x%02x%02x%02x|%d|%d", width,
                  height, l.top.r, l.top.g, l.top.b, l.top.a, l.bottom.r, l.bottom.g, l.bottom.b, l.bottom.a,
                  l.border.r, l.border.g, l.border.b, l.border.a, l.borderWidth, l.radius);
    if (TextureHandle* t = backend_.findTexture(key)) return t;
    SurfacePtr s = makeRoundedRect(width, height, l);
    return s ? backend_.textureFromSurface(key, s.get()) : nullptr;
}

}  // namespace engine
