/*
 * Scrolls a content object by shifting it from its starting position. Drags and flings both end in
 * setOffset(), which clamps the offset and calls apply() to move the content. While dragging,
 * step() only estimates a velocity; after the release it moves by that velocity and slows it down
 * until it stops.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Grid.h"

namespace engine {

Vec2 ScrollView::maxOffset() const {
    Vec2 c = contentSize;
    // If either dimension is not set, the grid's extent replaces both.
    if ((c.x <= 0 || c.y <= 0) && content)
        if (Grid* g = content->getComponent<Grid>()) c = g->extent();
    Vec2 view = effectiveSize();
    return {horizontal ? std::max(0.f, c.x - view.x) : 0.f, vertical ? std::max(0.f, c.y - view.y) : 0.f};
}

void ScrollView::setOffset(Vec2 o) {
    Vec2 m = maxOffset();
    offset_ = {std::clamp(o.x, 0.f, m.x), std::clamp(o.y, 0.f, m.y)};
    apply();
}

void ScrollView::resetPosition() {
    velocity_ = {};
    setOffset({0, 0});
}

void ScrollView::start() {
    // Taken only once: reading the position again after scrolling would add the offset twice.
    if (content && !haveOrigin_) {
        origin_ = content->transform().localPosition().xy();
        haveOrigin_ = true;
    }
}

void ScrollView::apply() {
    if (!content) return;
    // setOffset() may run before start(), so the origin is taken before the first move.
    if (!haveOrigin_) start();
    float z = content->transform().localPosition().z;
    content->transform().setLocalPosition(origin_.x - offset_.x, origin_.y + offset_.y, z);
}

void ScrollView::remap(const CloneMap& map) { content = map.map(content); }

void ScrollView::onBeginDrag(const PointerEvent&) {
    dragging_ = true;
    velocity_ = {};
    dragAccum_ = {};
}

void ScrollView::onDrag(const PointerEvent& e) {
    Vec2 d = transform().worldMatrix().inverse().applyVector(e.deltaWorld);
    // Offset runs against the content horizontally and with it vertically, the reverse of the
    // signs in apply(), so the content follows the pointer.
    Vec2 move{horizontal ? -d.x : 0.f, vertical ? d.y : 0.f};
    dragAccum_ = dragAccum_ + move;
    setOffset(offset_ + move);
}

void ScrollView::onEndDrag(const PointerEvent&) { dragging_ = false; }

// Unscaled time keeps scrolling alive when the time scale is 0.
void ScrollView::update() { step(engine().time().unscaledDeltaTime()); }

void ScrollView::step(float dt) {
    if (dt <= 0) return;
    if (dragging_) {
        // velocity follows the recent drag speed
        Vec2 v = dragAccum_ * (1.f / dt);
        // Blending half and half smooths the speed: a steady 1000 gives 500, then 750. Holding
        // still halves it each step, so a pause before the release weakens the fling.
        velocity_ = velocity_ * 0.5f + v * 0.5f;
        dragAccum_ = {};
        return;
    }
    if (velocity_.x == 0 && velocity_.y == 0) return;
    setOffset(offset_ + velocity_ * dt);
    // Raising the rate to dt makes the slowdown over a second independent of the frame rate.
    velocity_ = velocity_ * std::pow(decelerationRate, dt);
    Vec2 m = maxOffset();
    if (offset_.x <= 0 || offset_.x >= m.x) velocity_.x = 0;
    if (offset_.y <= 0 || offset_.y >= m.y) velocity_.y = 0;
    // Decay alone would never reach zero, so speeds under 1 unit per second end the fling.
    if (std::fabs(velocity_.x) < 1) velocity_.x = 0;
    if (std::fabs(velocity_.y) < 1) velocity_.y = 0;
}

}  // namespace engine
