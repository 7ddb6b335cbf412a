#include "engine/ui/TextCache.h"

#include <cstdio>

#include "engine/render/RenderBackend.h"

namespace engine {

namespace {
std::string styleKey(const TextStyle& s) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d|%d|%02x%02x%02x%02x|%02x%02x%02x%02x|%d|%d|%d|%02x%02x%02x%02x|", s.size,
                  s.bold ? 1 : 0, s.color.r, s.color.g, s.color.b, s.color.a, s.outlineColor.r, s.outlineColor.g,
                  s.outlineColor.b, s.outlineColor.a, s.outline, static_cast<int>(s.align), s.wrapWidth,
                  s.linkColor.r, s.linkColor.g, s.linkColor.b, s.linkColor.a);
    return buf;
}
}  // namespace

TextCache::~TextCache() {
    for (auto& [k, e] : entries_)
        if (!e.backendKey.empty()) backend_.releaseTexture(e.backendKey);
}

const TextCache::Entry& TextCache::get(std::string_view markup, const TextStyle& style) {
    std::string key = styleKey(style);
    key.append(markup);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        Entry e;
        RenderedText r = text_.render(markup, style);
        e.width = r.width;
        e.height = r.height;
        e.links = std::move(r.links);
        if (r.surface) {
            e.backendKey = "text#" + std::to_string(++serial_);
            e.texture = backend_.textureFromSurface(e.backendKey, r.surface.get());
        }
        it = entries_.emplace(std::move(key), std::move(e)).first;
    }
    it->second.lastUsed = frame_;
    return it->second;
}

void TextCache::endFrame(int keepFrames) {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > keepFrames) {
            if (!it->second.backendKey.empty()) backend_.releaseTexture(it->second.backendKey);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
