#pragma once
// One reel of the slot wheel: its ring of cells and its motion state for the current spin.

#include <vector>

#include "core/Global.h"
#include "engine/scene/Vec.h"

namespace engine {
class GameObject;
}

struct Wheel {
    std::vector<engine::GameObject*> wheelItem;  // cell objects, index = ring position
    Global::WHEEL_STATUS wheelSpinType = Global::WHEEL_STATUS::WHEEL_STOP;
    float moveTimer = 0;   // seconds, counted down with the smoothed frame time
    float wSpeedAcc = 0;   // grows while accelerating
    float wSpeed = 0;      // this frame's displacement of every cell (negative = down)
    engine::Vec3 targetPos{};
    bool decStop = false;     // final approach started
    bool spinFinish = false;  // stop completed in this spin
};
