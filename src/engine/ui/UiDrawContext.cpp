/*
 * Finds or makes the textures that widgets draw with. Pictures are looked up among the packaged
 * resources first and then through the remote lookup, if there is one; panels are drawn once per
 * size and look, and found again by a text key. The overloads with a memo sit in front of both and
 * skip the search while the request and the backend's texture epoch are unchanged.
 */
#include "engine/ui/UiDrawContext.h"

#include <charconv>
#include <cstdint>

#include "engine/assets/Resources.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Shapes.h"

namespace engine {

namespace {

void appendInt(std::string& out, int v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendHex(std::string& out, std::uint8_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Two digits are written for each byte, so 10 becomes "0a" and every colour has the same
    // length in the key.
    out.push_back(kDigits[v >> 4]);
    out.push_back(kDigits[v & 0xf]);
}

}  // namespace

TextureHandle* UiDrawContext::image(const std::string& path) const {
    if (path.empty()) return nullptr;
    if (resources_) {
        std::optional<std::string> packaged;
        // The lookup table keeps misses as nullopt too, so a path that is not packaged is searched
        // for once and not at every draw.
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
        // Remote results are not stored in the table, so a picture that is missing now can still
        // turn up on a later call.
        if (remote_ && *remote_)
            if (auto file = (*remote_)(path)) return backend_.texture(file->string());
        return nullptr;
    }
    return backend_.texture(path);
}

TextureHandle* UiDrawContext::image(const std::string& path, ImageMemo& memo) const {
    // A null texture never counts as a hit, so a missing picture is asked for again at each draw.
    // The epoch check keeps a memo from returning a pointer saved under an earlier epoch.
    if (memo.texture && memo.epoch == backend_.textureEpoch() && memo.path == path) return memo.texture;
    memo.texture = image(path);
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
    // Each field of the look that changes the picture has to be in the key, or two different
    // panels would share one texture.
    for (const Color& c : {l.top, l.bottom, l.border}) {
        key.push_back('|');
        for (std::uint8_t v : {c.r, c.g, c.b, c.a}) appendHex(key, v);
    }
    key.push_back('|');
    appendInt(key, l.borderWidth);
    key.push_back('|');
    appendInt(key, l.radius);
    if (TextureHandle* t = backend_.findTexture(key)) return t;
    SurfacePtr s = makeRoundedRect(width, height, l);
    // If no surface could be made, nothing is stored under the key and the caller gets null.
    return s ? backend_.textureFromSurface(key, s.get()) : nullptr;
}

}  // namespace engine
