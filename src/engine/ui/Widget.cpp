/*
 * Gives widgets their rectangle, the hit test on it and the textured quad drawn from it, with size
 * and pivot as the common source.
 */
#include "engine/ui/Widget.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/UiDrawContext.h"

namespace engine {

Vec2 Widget::effectiveSize() const {
    if (size.x > 0 && size.y > 0) return size;
    // Reads the siblings' raw size instead of their effectiveSize(), so two unsized widgets on one
    // object cannot call each other forever.
    for (Widget* w : gameObject().getComponents<Widget>())
        if (w != this && w->size.x > 0 && w->size.y > 0) return w->size;
    return size;
}

void Widget::localRect(float& x0, float& y0, float& x1, float& y1) const {
    Vec2 s = effectiveSize();
    // A 100 x 40 widget with pivot 0.5, 0.5 spans -50..50 by -20..20; with pivot 0, 0 it spans
    // 0..100 by 0..40.
    x0 = -pivot.x * s.x;
    y0 = -pivot.y * s.y;
    x1 = x0 + s.x;
    y1 = y0 + s.y;
}

Vec2 Widget::worldToLocal(Vec2 world) const { return transform().worldMatrix().inverse().apply(world); }

bool Widget::containsWorld(Vec2 world) const {
    float x0, y0, x1, y1;
    localRect(x0, y0, x1, y1);
    // Testing in local space keeps the hit test exact for rotated or scaled widgets. Points on the
    // border count as inside.
    Vec2 p = worldToLocal(world);
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

void Widget::drawRect(UiDrawContext& ctx, const DrawState& st, const TextureHandle* tex, float x0, float y0,
                      float x1, float y1, Color tint, float u0, float v0, float u1, float v1) {
    if (tint.a == 0) return;
    // Corners start at the y1 edge, which gets v0. st.alpha is not applied here, so the caller
    // must work it into tint.
    const Vec2 p[4] = {st.world.apply({x0, y1}), st.world.apply({x1, y1}), st.world.apply({x1, y0}),
                       st.world.apply({x0, y0})};
    const RenderVertex q[4] = {{p[0].x, p[0].y, u0, v0},
                               {p[1].x, p[1].y, u1, v0},
                               {p[2].x, p[2].y, u1, v1},
                               {p[3].x, p[3].y, u0, v1}};
    ctx.backend().drawQuad(tex, q, tint);
}

}  // namespace engine
