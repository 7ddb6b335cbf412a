#pragma once
// A fish of the player's own aquarium in the lobby (tank ±260 × ±520). See AquariumFish.
#include "economy/aquarium/AquariumFish.h"

class LobbyFish : public engine::Cloneable<LobbyFish, AquariumFish> {
public:
    static constexpr float kLimitY = 520.f;
    float limitY() const override { return kLimitY; }
};
