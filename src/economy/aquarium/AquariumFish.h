#pragma once
// The swimming of an aquarium fish (the lobby's and the player card's): from its parent's
// centre it glides in random moves (straight, up, down, each a tween of moveSpeed seconds
// with the swim animation sped up to match) or turns round ("turn", whose end event calls
// endTurnAni). A fish pushed past the tank's bounds during a move is put back on the edge
// and turns 0.5 s later. LobbyFish and PopupFish differ only in the tank's height.
// Main thread only.
//
// Template fields: "fishAnimator" (an Animator with a swim state and "turn").

#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Vec.h"

namespace engine {
class Animator;
}

class AquariumFish : public engine::Component {
public:
    static constexpr float kLimitX = 260.f;
    static constexpr float kTurnDelay = 0.5f;

    float moveSpeed = 0;
    int moveType = -1;
    int backMoveType = -1;
    bool mFlip = false;  // faces +x
    float angle = 0, angleTarget = 0;
    engine::Animator* fishAnimator = nullptr;
    engine::Vec3 fishTargetPos{};

    // Half the tank's height: the y bound of a move.
    virtual float limitY() const = 0;

    void fishNextAction(int minType, int maxType);
    void fishAction();
    void endTurnAni();
    void setTint(engine::Color c);

    void awake() override;
    void start() override;
    void update() override;
    void remap(const engine::CloneMap& map) override;

private:
    void setAnimSpeed(float s);
    bool moving_ = false;
    bool started_ = false;
};
