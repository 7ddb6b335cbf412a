/*
 * Draws text from the shared text cache and finds links in it. draw() stores the size and links of
 * the layout it used, and linkAt() tests against these, so it finds nothing before the first draw.
 */
#include "engine/ui/Label.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/TextCache.h"
#include "engine/ui/UiDrawContext.h"

namespace engine {

Vec2 Label::textOrigin(int w, int h) const {
    float x0, y0, x1, y1;
    localRect(x0, y0, x1, y1);
    float x = x0;
    if (style.align == TextAlign::Center) x = (x0 + x1 - w) * 0.5f;
    if (style.align == TextAlign::Right) x = x1 - w;
    // Local y points up: a box from -20 to 20 with text 10 high puts the top at 5.
    float top = (y0 + y1 + h) * 0.5f;
    return {x, top};
}

void Label::draw(UiDrawContext& ctx, const DrawState& st) {
    TextStyle s = style;
    Vec2 box = effectiveSize();
    s.wrapWidth = wrap && box.x > 0 ? static_cast<int>(box.x) : 0;
    const TextCache::Entry& e = ctx.text().get(text, s, textMemo_);
    // Stored before the texture check, so text without a texture also replaces the old size and
    // links.
    lastW_ = e.width;
    lastH_ = e.height;
    lastLinks_ = e.links;
    if (!e.texture) return;
    Vec2 o = textOrigin(e.width, e.height);
    drawRect(ctx, st, e.texture, o.x, o.y - e.height, o.x + e.width, o.y, color.withAlpha(st.alpha));
}

std::string Label::linkAt(Vec2 world) const {
    Vec2 p = worldToLocal(world);
    Vec2 o = textOrigin(lastW_, lastH_);
    // Link boxes are measured downwards from the text's top, so y is flipped.
    float tx = p.x - o.x, ty = o.y - p.y;  // pixels from the text's top-left
    for (const auto& l : lastLinks_)
        if (tx >= l.x && tx <= l.x + l.w && ty >= l.y && ty <= l.y + l.h) return l.url;
    return {};
}

}  // namespace engine
