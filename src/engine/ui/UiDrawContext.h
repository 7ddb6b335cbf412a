#pragma once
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
    UiDrawContext(RenderBackend& backend, TextCache& text, const Resources* resources)
        : backend_(backend), text_(text), resources_(resources) {}

    RenderBackend& backend() const { return backend_; }
    TextCache& text() const { return text_; }
    // A picture by resource path ("Texture/Menu/base") or file path; nullptr when missing.
    TextureHandle* image(const std::string& path) const;
    // A procedural rounded panel of this size and look (cached).
    TextureHandle* panel(int width, int height, const PanelLook& look) const;

private:
    RenderBackend& backend_;
    TextCache& text_;
    const Resources* resources_;
};

}  // namespace engine
