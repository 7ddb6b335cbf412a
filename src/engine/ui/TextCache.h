#pragma once
#include <cstdint>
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

    TextCache(RenderBackend& backend, TextRenderer& text);
    ~TextCache();

    const Entry& get(std::string_view markup, const TextStyle& style);

    // A label's last answer. get() with a memo builds no key while the markup and style are
    // the memo's and the cache has dropped nothing since (entries stay where they are).
    struct Memo {
        std::string markup;
        TextStyle style;
        Entry* entry = nullptr;
        std::uint64_t epoch = 0;
    };
    const Entry& get(std::string_view markup, const TextStyle& style, Memo& memo);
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
    std::uint64_t epoch_;  // new on every drop (engine::freshEpoch)
};

}  // namespace engine
