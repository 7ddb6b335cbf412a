#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/TextRenderer.h"

namespace engine {

class RenderBackend;
class TextureHandle;

// Rendered texts as textures, keyed by text and style. Entries unused for a while are
// released at endFrame(). Owned by the UI system; main thread.
class TextCache {
public:
    struct Entry {
        TextureHandle* texture = nullptr;  // null for an empty text
        int width = 0, height = 0;
        std::vector<TextLink> links;
        long long lastUsed = 0;
        std::string backendKey;
    };

    TextCache(RenderBackend& backend, TextRenderer& text) : backend_(backend), text_(text) {}
    ~TextCache();

    const Entry& get(std::string_view markup, const TextStyle& style);
    // Ends a frame: entries not used during the last `keepFrames` frames are dropped.
    void endFrame(int keepFrames = 300);
    std::size_t size() const { return entries_.size(); }
    TextRenderer& renderer() { return text_; }

private:
    RenderBackend& backend_;
    TextRenderer& text_;
    std::unordered_map<std::string, Entry> entries_;
    long long frame_ = 0;
    long long serial_ = 0;
};

}  // namespace engine
