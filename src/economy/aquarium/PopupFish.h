#pragma once
// A small fish of another player's aquarium in the player card (tank ±260 × ±380).
// See AquariumFish.
#include "economy/aquarium/AquariumFish.h"

class PopupFish : public engine::Cloneable<PopupFish, AquariumFish> {
public:
    static constexpr float kLimitY = 380.f;
    float limitY() const override { return kLimitY; }
};
