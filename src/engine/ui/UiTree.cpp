#include "engine/ui/UiTree.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/anim/Animator.h"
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
        if (!w) {
            if (auto* a = dynamic_cast<const Animator*>(c.get()); a && a->enabled() && a->playsAmbientLoop())
                state.ambient = true;
            continue;
        }
        if (!w->enabled()) continue;
        if (Panel* p = w->asPanel()) {
            state.alpha *= p->alpha();
            panelDepth += p->depth;
            if (p->clip) {
                ClipRect r = worldBounds(*p, state.world);
                state.clip = state.clip ? state.clip->intersect(r) : r;
            }
            continue;
        }
        out.push_back({w, {}, 0, w->depth, 0});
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

bool before(const UiItem& a, const UiItem& b) {
    if (a.panelDepth != b.panelDepth) return a.panelDepth < b.panelDepth;
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.order < b.order;
}

// A stable sort by (panel depth, depth) of items in hierarchy order. A scene uses a handful
// of distinct depths, so the items are counted into buckets, one per depth pair, and copied
// behind the unsorted ones in bucket order; the unsorted front is then dropped.
void sortByDepth(std::vector<UiItem>& items) {
    const auto same = [](const UiItem& a, const UiItem& b) { return a.panelDepth == b.panelDepth && a.depth == b.depth; };
    if (std::is_sorted(items.begin(), items.end(), before)) return;
    constexpr std::size_t kMaxBuckets = 64;
    std::array<const UiItem*, kMaxBuckets> keys{};
    std::array<std::size_t, kMaxBuckets + 1> start{};
    std::size_t nKeys = 0, last = 0;
    const std::size_t n = items.size();
    std::vector<std::uint8_t> bucket(n);  // small next to the items; freed on return
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t k = last;
        if (nKeys == 0 || !same(*keys[k], items[i])) {
            for (k = 0; k < nKeys && !same(*keys[k], items[i]); ++k) {
            }
            if (k == nKeys) {
                if (nKeys == kMaxBuckets) {
                    std::stable_sort(items.begin(), items.end(), before);
                    return;
                }
                keys[nKeys++] = &items[i];
            }
            last = k;
        }
        bucket[i] = static_cast<std::uint8_t>(k);
        ++start[k + 1];
    }
    // Each bucket's first slot behind the unsorted items, buckets in depth order.
    std::array<std::uint8_t, kMaxBuckets> byDepth{};
    for (std::size_t k = 0; k < nKeys; ++k) byDepth[k] = static_cast<std::uint8_t>(k);
    std::sort(byDepth.begin(), byDepth.begin() + static_cast<std::ptrdiff_t>(nKeys),
              [&](std::uint8_t a, std::uint8_t b) { return before(*keys[a], *keys[b]); });
    std::array<std::size_t, kMaxBuckets> offset{};
    std::size_t at = n;
    for (std::size_t r = 0; r < nKeys; ++r) {
        const std::uint8_t k = byDepth[r];
        offset[k] = at;
        at += start[k + 1];
    }
    items.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) items[offset[bucket[i]]++] = items[i];
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

std::vector<UiItem> collectUi(const std::vector<GameObject*>& roots) {
    std::vector<UiItem> out;
    collectUi(roots, out);
    return out;
}

void collectUi(const std::vector<GameObject*>& roots, std::vector<UiItem>& out) {
    out.clear();
    int order = 0;
    for (GameObject* r : roots)
        if (r) walk(*r, DrawState{}, 0, order, out);
    sortByDepth(out);
}

}  // namespace engine
