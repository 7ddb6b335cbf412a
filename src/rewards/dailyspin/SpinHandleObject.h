#pragma once
// A pin on the rim of the daily prize wheel, touched by the pointer as the wheel turns.

#include "engine/scene/Component.h"

class SpinPrizeObject;

class SpinHandleObject : public engine::Cloneable<SpinHandleObject> {
public:
    SpinPrizeObject* prizeObject = nullptr;  // the segment the pin belongs to

    // The pin's angle about the wheel's centre, degrees counter-clockwise from +x, in the
    // wheel's own frame.
    float localAngle() const;

    void remap(const engine::CloneMap& map) override;
};
