/*
 * Keeps a fish moving in a loop of glides and turns. fishNextAction draws a duration and a move
 * type, fishAction turns them into tweens or the turn animation, and the end of either leads to
 * the next action. During a glide, update checks the position against the tank and breaks the
 * glide off at the edge, where a delayed turn takes over. moving_ is set for glides only, so the
 * edge check rests while the fish turns or waits.
 */
#include "economy/aquarium/AquariumFish.h"

#include <algorithm>
#include <cmath>

#include "core/Global.h"
#include "engine/anim/Animator.h"
#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Random.h"
#include "engine/ui/Widget.h"
#include "play/Fish.h"

namespace {
constexpr float kTankHeadingSeconds = 0.5f;
}

void AquariumFish::awake() {
    if (!fishAnimator) fishAnimator = gameObject().getComponent<engine::Animator>();
    registerHandler("endTurnAni", [this] { endTurnAni(); });
}

void AquariumFish::remap(const engine::CloneMap& map) { map.fix(fishAnimator); }

void AquariumFish::start() {
    if (started_) return;
    started_ = true;
    angle = angleTarget = 0;
    gameObject().transform().setLocalPosition(0, 0, 0);
    fishNextAction(0, 2);
}

void AquariumFish::setAnimSpeed(float s) {
    if (fishAnimator) fishAnimator->setSpeed(s);
}

void AquariumFish::setTint(engine::Color c) {
    for (auto* w : gameObject().getComponentsInChildren<engine::Widget>(true)) w->color = c;
}

void AquariumFish::fishNextAction(int minType, int maxType) {
    auto& rnd = engine().random();
    // Used as the glide's duration in seconds, so a larger value means a slower fish.
    moveSpeed = rnd.range(1.f, 8.f);
    backMoveType = moveType;
    moveType = rnd.range(minType, maxType);
    fishAction();
}

void AquariumFish::fishAction() {
    auto& rnd = engine().random();
    setAnimSpeed(Fish::animSpeedFor(moveSpeed));
    engine::Vec3 target = gameObject().transform().localPosition();
    const float ahead = mFlip ? 1.f : -1.f;
    switch (moveType) {
        case 0: target.x += ahead * rnd.range(150.f, 300.f); break;
        case 1:
            target.x += ahead * rnd.range(100.f, 200.f);
            target.y += rnd.range(50.f, 90.f);
            break;
        case 2:
            target.x += ahead * rnd.range(100.f, 150.f);
            target.y -= rnd.range(50.f, 90.f);
            break;
        default:
            moving_ = false;
            setAnimSpeed(1);
            // The turn normally finishes through the animation's event; when it cannot play, no
            // event would come and the fish would stall, so it finishes at once.
            if (!fishAnimator || !fishAnimator->play("turn", 0.f)) endTurnAni();
            return;
    }
    // The target may lie outside the tank: from x 200 facing +x, a step of 150 aims at 350, and
    // update stops the fish past 260.
    fishTargetPos = target;
    const auto cur = gameObject().transform().localPosition();
    float a = Global::getAngle({target.x, target.y, 0}, {cur.x, cur.y, 0});
    if (mFlip) a = std::abs(180.f - a);
    if (a != gameObject().transform().localRotation()) engine().tweens().localRotate(gameObject(), a, kTankHeadingSeconds);
    moving_ = true;
    engine().tweens().localMove(gameObject(), target, moveSpeed).setEase(engine::Ease::Linear).onComplete([this] {
        moving_ = false;
        fishNextAction(0, 3);
    });
}

void AquariumFish::update() {
    if (!moving_) return;
    auto p = gameObject().transform().localPosition();
    const float ly = limitY();
    if (p.x >= -kLimitX && p.x <= kLimitX && p.y >= -ly && p.y <= ly) return;
    // Out of the tank: back onto its edge, and turn round a moment later.
    moving_ = false;
    setAnimSpeed(1);
    // A tween left running would pull the fish off the edge again.
    engine().tweens().killAll(gameObject());
    p.x = std::clamp(p.x, -kLimitX, kLimitX);
    p.y = std::clamp(p.y, -ly, ly);
    gameObject().transform().setLocalPosition(p);
    invoke("turn", kTurnDelay, [this] {
        backMoveType = moveType;
        moveType = 3;
        fishAction();
    });
}

void AquariumFish::endTurnAni() {
    if (gameObject().isPendingDestroy()) return;
    auto& t = gameObject().transform();
    const float z = t.localEulerAngles().z;
    // Yaw 180 goes with mFlip true, and the tilt changes sign: z 20 at yaw 0 becomes -20 at yaw
    // 180.
    t.setLocalEulerAngles({0, mFlip ? 0.f : 180.f, -z});
    mFlip = !mFlip;
    if (fishAnimator && fishAnimator->isInState("turn")) fishAnimator->rebind();
    const int next = Fish::moveAfterTurn(backMoveType);
    if (next >= 0) moveType = next;
    // A turn leaves moveType at 3, which would start another turn instead of a glide.
    if (moveType < 0 || moveType > 2) moveType = engine().random().range(0, 2);
    moveSpeed = engine().random().range(1.f, 8.f);
    fishAction();
}
