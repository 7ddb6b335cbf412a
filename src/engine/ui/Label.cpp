#include "engine/ui/Label.h"

#include <algorithm>
#include <string>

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

namespace {

// Room kept free at each side of a box, so a text never touches its button's edges.
float sideMargin(float boxWidth) { return boxWidth > 40 ? std::max(3.f, boxWidth * 0.04f) : 0.f; }

// Room kept free above and below a text that wraps, so its lines never touch the box's rims.
float rimMargin(float boxHeight) { return boxHeight > 24 ? std::max(2.f, boxHeight * 0.06f) : 0.f; }

}  // namespace

TextStyle Label::fittedStyle(TextRenderer& renderer) {
    TextStyle s = style;
    const Vec2 box = effectiveSize();
    const float room = box.x - 2 * sideMargin(box.x);
    const bool oneLine = fit == Fit::ScrollEnd || !wrap;
    s.wrapWidth = !oneLine && box.x > 0 ? static_cast<int>(room) : 0;
    s.balance = s.wrapWidth > 0;
    if (fit != Fit::Shrink || box.x <= 0 || text.empty()) return s;
    // Measured again only when the text, its style or its box change (no work per frame).
    const FitInputs in{style.size, style.outline, style.bold, wrap, box.x, box.y};
    if (in != fitInputs_ || text != fitText_) {
        fitInputs_ = in;
        fitText_ = text;
        const int smallest = std::max(8, static_cast<int>(style.size * kMinFitScale));
        int size = style.size;
        if (s.wrapWidth > 0) {
            // A text a little too long for one line ("Change Password" on its button) gets a
            // slightly smaller size on one line rather than two lines from edge to edge.
            TextStyle one = s;
            one.wrapWidth = 0;
            int w1 = 0, h1 = 0;
            renderer.measure(text, one, w1, h1);
            const float inner = room - 2.f * style.outline;
            if (w1 > room && inner > 0) {
                const int oneLine = static_cast<int>(size * inner / (w1 - 2.f * style.outline)) - 1;
                if (oneLine >= size * kOneLineScale && box.y > 0 && h1 * oneLine / size < box.y) size = oneLine;
            }
        }
        for (;;) {
            s.size = size;
            int w = 0, h = 0, cuts = 0;
            renderer.measure(text, s, w, h, &cuts);
            int lineW = 0, lineH = 0;
            if (s.wrapWidth > 0) {
                TextStyle one = s;
                one.wrapWidth = 0;
                renderer.measure(text, one, lineW, lineH);
            }
            const bool wrapped = lineH > 0 && h > lineH * 3 / 2;
            const float height = box.y - (wrapped ? 2 * rimMargin(box.y) : 0.f);
            // A word cut between its letters ("パ/スワード") does not fit either.
            const bool fits = (box.y <= 0 || h <= height + 1) && w <= room + 2 * style.outline + 1 && cuts == 0;
            if (fits || size <= smallest) break;
            size = std::max(smallest, size - std::max(1, size / 12));
        }
        fitSize_ = size;
    }
    s.size = fitSize_;
    return s;
}

void Label::draw(UiDrawContext& ctx, const DrawState& st) {
    const TextStyle s = fittedStyle(ctx.text().renderer());
    const TextCache::Entry& e = ctx.text().get(text, s, textMemo_);
    lastW_ = e.width;
    lastH_ = e.height;
    lastLinks_ = e.links;
    if (!e.texture) return;
    const Vec2 box = effectiveSize();
    if (fit == Fit::ScrollEnd && box.x > 0 && e.width > box.x) {
        // Too long for the field: show its end, where the typing goes on.
        float x0, y0, x1, y1;
        localRect(x0, y0, x1, y1);
        const float shown = box.x / static_cast<float>(e.width);
        const float top = (y0 + y1 + e.height) * 0.5f;
        drawRect(ctx, st, e.texture, x0, top - e.height, x1, top, color.withAlpha(st.alpha), 1 - shown, 0, 1, 1);
        return;
    }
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
