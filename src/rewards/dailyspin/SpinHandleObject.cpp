/*
 * Takes the angle from the pin's local position: (0, 5) gives 90 and (-5, 0) gives 180 degrees.
 */
#include "rewards/dailyspin/SpinHandleObject.h"

#include <cmath>

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "rewards/dailyspin/SpinPrizeObject.h"

float SpinHandleObject::localAngle() const {
    const engine::Vec3 p = gameObject().transform().localPosition();
    return std::atan2(p.y, p.x) * 180.f / 3.14159265f;
}

void SpinHandleObject::remap(const engine::CloneMap& map) { map.fix(prizeObject); }
