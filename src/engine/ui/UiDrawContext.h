#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine {

class RenderBackend;
class TextRenderer;
class TextCache;
class Resources;
class TextureHandle;
struct PanelLook;

// What widgets draw with, handed to Widget::draw for one frame.
class UiDrawContext {
public:
    // Finds a picture that is not packaged (a downloaded asset): its file, or nullopt while
    // it is not there yet.
    using PictureLookup = std::function<std::optional<std::filesystem::path>(const std::string& name)>;

    UiDrawContext(RenderBackend& backend, TextCache& text, const Resources* resources,
                  const PictureLookup* remote = nullptr)
        : backend_(backend), text_(text), resources_(resources), remote_(remote) {}

    RenderBackend& backend() const { return backend_; }
    TextCache& text() const { return text_; }
    // A picture by resource path ("Texture/Menu/base"), else by remote asset name, else by file
    // path when there are no resources; nullptr when missing.
    TextureHandle* image(const std::string& path) const;
    // A procedural rounded panel of this size and look (cached).
    TextureHandle* panel(int width, int height, const PanelLook& look) const;

private:
    RenderBackend& backend_;
    TextCache& text_;
    const Resources* resources_;
    const PictureLookup* remote_;
};

}  // namespace engine
