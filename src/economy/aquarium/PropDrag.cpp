/*
 * Turns pointer drags into movement of a prop inside its layer while dragOn is set. The clamped
 * result is written to the prop's local position and flagged on its PropItem, where
 * PropManager::movedList picks it up.
 */
#include "economy/aquarium/PropDrag.h"

#include <algorithm>

#include "economy/aquarium/PropItem.h"
#include "engine/scene/GameObject.h"

void PropDrag::onDrag(const engine::PointerEvent& e) {
    if (!dragOn) return;
    engine::GameObject& prop = gameObject();
    engine::GameObject* layer = prop.parent();
    if (!layer) return;
    // The step in the layer's own units.
    const engine::Vec3 now = layer->transform().inverseTransformPoint({e.world.x, e.world.y, 0});
    // Subtracting two converted points cancels the layer's own offset and leaves its scale and
    // rotation: at an overall scale of 2, a world step of 10 becomes 5.
    const engine::Vec3 before =
        layer->transform().inverseTransformPoint({e.world.x - e.deltaWorld.x, e.world.y - e.deltaWorld.y, 0});
    engine::Vec3 p = prop.transform().localPosition();
    p.x = std::clamp(p.x + (now.x - before.x), -kHalfWidth, kHalfWidth);
    p.y = std::clamp(p.y + (now.y - before.y), -kHalfHeight, kHalfHeight);
    prop.transform().setLocalPosition(p);
    if (auto* item = prop.getComponent<PropItem>()) item->propMoveCheck = true;
}
