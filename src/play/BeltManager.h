#pragma once
// The conveyor: belts made from templates in the order of Global::beltList, 100 units
// apart, running left at 45 units per second in an endless loop.
#include <vector>

#include "engine/scene/Component.h"

class BeltManager : public engine::Cloneable<BeltManager> {
public:
    static constexpr float kBeltWidth = 100.f;
    static constexpr float kFirstX = -355.f;
    static constexpr float kWrapX = -500.f;
    static constexpr float kSpeed = 45.f;  // local units per second

    // Templates indexed by belt list value (BELT_INDEX order); left inactive.
    std::vector<engine::GameObject*> beltList;
    // The belts on the conveyor, left to right as made.
    std::vector<engine::GameObject*> beltItem;
    float itemTotalWidth = 0;

    // Adds one belt made from beltList[index]; an index without a template adds nothing.
    void setItem(int index);
    // Builds the conveyor from Global::beltList (called once when the conveyor starts).
    void setupBelts();
    // Moves every belt left by speed * dt, wrapping those past the left end.
    void advance(float dt);

    void start() override;
    void update() override;
    void remap(const engine::CloneMap& map) override;
};
