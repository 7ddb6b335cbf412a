/*
 * Keeps rendered texts as backend textures under a key of style and markup, so a text in steady
 * use is rendered and uploaded once. A get() stamps its entry with the current frame, and
 * endFrame() advances that frame and drops entries whose stamp is too old. A memo skips even the
 * key building; the epoch tells it when a drop may have left its pointer dangling.
 */
#include "engine/ui/TextCache.h"

#include "engine/core/Epoch.h"
#include "engine/render/RenderBackend.h"
#include "engine/ui/KeyText.h"

namespace engine {

namespace {

// "<size>|<bold>|<colour>|<outline colour>|<outline>|<align>|<wrap>|<link colour>|", colours
// as lower-case rgba hex; built by hand, as every label asks for its text each frame.
std::string styleKey(const TextStyle& s, std::string_view markup) {
    std::string out;
    out.reserve(64 + markup.size());
    for (int v : {s.size, s.bold ? 1 : 0}) {
        appendInt(out, v);
        out.push_back('|');
    }
    appendColor(out, s.color);
    out.push_back('|');
    appendColor(out, s.outlineColor);
    out.push_back('|');
    for (int v : {s.outline, static_cast<int>(s.align), s.wrapWidth, s.balance ? 1 : 0}) {
        appendInt(out, v);
        out.push_back('|');
    }
    appendColor(out, s.linkColor);
    out.push_back('|');
    // The markup comes last, so a bar inside it cannot be mistaken for a field separator.
    out.append(markup);
    return out;
}

}  // namespace

TextCache::TextCache(RenderBackend& backend, TextRenderer& text)
    : backend_(backend), text_(text), epoch_(freshEpoch()) {}

TextCache::~TextCache() {
    for (auto& [k, e] : entries_)
        if (!e.backendKey.empty()) backend_.releaseTexture(e.backendKey);
}

const TextCache::Entry& TextCache::get(std::string_view markup, const TextStyle& style) {
    std::string key = styleKey(style, markup);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        Entry e;
        RenderedText r = text_.render(markup, style);
        e.width = r.width;
        e.height = r.height;
        e.links = std::move(r.links);
        // Without a surface the entry is still stored with its size and links, so the text is not
        // rendered again on the next call.
        if (r.surface) {
            e.backendKey = "text#" + std::to_string(++serial_);
            e.texture = backend_.textureFromSurface(e.backendKey, r.surface.get());
        }
        it = entries_.emplace(std::move(key), std::move(e)).first;
    }
    it->second.lastUsed = frame_;
    return it->second;
}

const TextCache::Entry& TextCache::get(std::string_view markup, const TextStyle& style, Memo& memo) {
    if (memo.entry && memo.epoch == epoch_ && memo.style == style && memo.markup == markup) {
        // Without this stamp a label served from its memo would age out while still on screen.
        memo.entry->lastUsed = frame_;
        return *memo.entry;
    }
    const Entry& e = get(markup, style);
    // Map nodes do not move on insertion or rehash, so the pointer holds until its entry is
    // erased.
    memo.entry = const_cast<Entry*>(&e);
    memo.epoch = epoch_;
    memo.markup.assign(markup);
    memo.style = style;
    return e;
}

void TextCache::endFrame(int keepFrames) {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // With keepFrames at 300, an entry last used in frame 10 is dropped when the counter
        // reaches 311.
        if (frame_ - it->second.lastUsed > keepFrames) {
            if (!it->second.backendKey.empty()) backend_.releaseTexture(it->second.backendKey);
            it = entries_.erase(it);
            epoch_ = freshEpoch();
        } else {
            ++it;
        }
    }
}

}  // namespace engine
