#include "engine/ui/UiTree.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/Panel.h"

namespace engine {

namespace {

ClipRect worldBounds(const Widget& w, const Affine2D& m) {
    float x0, y0, x1, y1;
    w.localRect(x0, y0, x1, y1);
    Vec2 p[4] = {m.apply({x0, y0}), m.apply({x1, y0}), m.apply({x1, y1}), m.apply({x0, y1})};
    ClipRect r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (auto& q : p) {
        r.minX = std::min(r.minX, q.x), r.maxX = std::max(r.maxX, q.x);
        r.minY = std::min(r.minY, q.y), r.maxY = std::max(r.maxY, q.y);
    }
    return r;
}

void walk(GameObject& obj, DrawState state, long long panelDepth, int& order, std::vector<UiItem>& out) {
    if (!obj.activeSelf() || obj.isPendingDestroy()) return;
    state.world = obj.transform().worldMatrix();
    // One pass over the components: panels fold into the state, the other enabled widgets
    // are queued and take the final state (panels apply to every widget of their object).
    const std::size_t first = out.size();
    for (auto& c : obj.components()) {
        Widget* w = c->asWidget();
        if (!w || !w->enabled()) continue;
        if (Panel* p = w->asPanel()) {
            state.alpha *= p->alpha();
            panelDepth += p->depth;
            if (p->clip) {
                ClipRect r = worldBounds(*p, state.world);
                state.clip = state.clip ? state.clip->intersect(r) : r;
            }
            continue;
        }
        out.push_back({w, {}, 0, 0});
    }
    if (state.alpha <= 0) {  // a fully faded panel hides (and shields) its subtree
        out.resize(first);
        return;
    }
    for (std::size_t i = first; i < out.size(); ++i) {
        out[i].state = state;
        out[i].panelDepth = panelDepth;
        out[i].order = order++;
    }
    for (auto& ch : obj.children()) walk(*ch, state, panelDepth, order, out);
}

}  // namespace

std::vector<UiItem> collectUi(const std::vector<GameObject*>& roots) {
    std::vector<UiItem> out;
    int order = 0;
    for (GameObject* r : roots)
        if (r) walk(*r, DrawState{}, 0, order, out);
    std::stable_sort(out.begin(), out.end(), [](const UiItem& a, const UiItem& b) {
        if (a.panelDepth != b.panelDepth) return a.panelDepth < b.panelDepth;
        if (a.widget->depth != b.widget->depth) return a.widget->depth < b.widget->depth;
        return a.order < b.order;
    });
    return out;
}

}  // namespace engine
