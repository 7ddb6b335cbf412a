#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/render/Shapes.h"

namespace engine {

class RenderBackend;
class TextRenderer;
class TextCache;
class Resources;
class TextureHandle;

// What a widget remembers of the picture it drew last frame, so a steady frame looks
// nothing up by name: reused while the request and the backend's texture epoch are the same.
struct ImageMemo {
    std::string path;
    std::uint64_t epoch = 0;
    TextureHandle* texture = nullptr;
};
struct PanelMemo {
    int width = 0, height = 0;
    PanelLook look;
    std::uint64_t epoch = 0;
    TextureHandle* texture = nullptr;
};

// What widgets draw with, handed to Widget::draw for one frame.
class UiDrawContext {
public:
    // Finds a picture that is not packaged (a downloaded asset): its file, or nullopt while
    // it is not there yet.
    using PictureLookup = std::function<std::optional<std::filesystem::path>(const std::string& name)>;

    // Packaged picture files by name (nullopt: not packaged), kept across frames so a frame
    // never searches the disk for a name it has seen.
    using PackagedFiles = std::unordered_map<std::string, std::optional<std::string>>;

    UiDrawContext(RenderBackend& backend, TextCache& text, const Resources* resources,
                  const PictureLookup* remote = nullptr, PackagedFiles* packaged = nullptr)
        : backend_(backend), text_(text), resources_(resources), remote_(remote), packaged_(packaged) {}

    RenderBackend& backend() const { return backend_; }
    TextCache& text() const { return text_; }
    // A picture by resource path ("Texture/Menu/base"), else by remote asset name, else by file
    // path when there are no resources; nullptr when missing.
    TextureHandle* image(const std::string& path) const;
    // The same, answered from `memo` when it holds this path (a missing picture is looked
    // up again each time, as it may arrive later).
    TextureHandle* image(const std::string& path, ImageMemo& memo) const;
    // A procedural rounded panel of this size and look (cached).
    TextureHandle* panel(int width, int height, const PanelLook& look) const;
    TextureHandle* panel(int width, int height, const PanelLook& look, PanelMemo& memo) const;

private:
    RenderBackend& backend_;
    TextCache& text_;
    const Resources* resources_;
    const PictureLookup* remote_;
    PackagedFiles* packaged_;
    mutable std::string panelKey_;  // reused: panel() runs for every shaped widget each frame
};

}  // namespace engine
