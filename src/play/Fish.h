#pragma once
// One play-scene fish: enters at a random height from the left or the right, then glides
// in random moves (straight, up, down) or turns round; each move is a tween lasting
// moveSpeed seconds with the swim animation sped up to match (Global::fishSpeed). A fish
// that ends a move outside the tank frees its drawing slot and is destroyed. Main thread only.
//
// Template fields: "fishAnimator" (an Animator with the swim state and the turn state
// "Turn" whose end event is "endTurnAni"). The turn parameter of the animator is the
// playing of "Turn".
#include "core/Global.h"
#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Vec.h"

namespace engine {
class Animator;
}

class Fish : public engine::Cloneable<Fish> {
public:
    static constexpr float kStartX = 465.3f;
    static constexpr float kLeaveX = 450.f;
    static constexpr float kLeaveY = 460.f;
    static constexpr float kFloorY = -285.f;

    float moveSpeed = 0;
    int moveType = -1;
    int backMoveType = -1;
    bool mFlip = false;  // faces +x
    float angle = 0, angleTarget = 0;
    engine::Animator* fishAnimator = nullptr;
    engine::Vec3 fishTargetPos{};
    int sortoderIdx = 0;
    bool runningAway = false;

    // Animation speed for a move lasting `seconds` (Global::fishSpeed by whole seconds).
    static float animSpeedFor(float seconds);
    // Move after a turn: a rise becomes a dive and the reverse; -1 when the previous move
    // was no glide (the fish draws a fresh one).
    static int moveAfterTurn(int backMoveType);

    void fishNextAction(int minType, int maxType);
    void fishAction();
    void endTurnAni();
    void runAway();
    void setTint(engine::Color c);

    void awake() override;
    void start() override;
    void remap(const engine::CloneMap& map) override;

private:
    void setAnimSpeed(float s);
    void headTo(const engine::Vec3& target);
    void afterMove();
    void leave();
    bool placed_ = false;
};
