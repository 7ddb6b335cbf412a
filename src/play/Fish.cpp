/*
 * Drives one fish as a chain that renews itself: a move picks a target, a tween carries the fish
 * there, and the tween's completion either draws the next move or removes the fish. A turn
 * interrupts the chain until an animation event swaps the facing and starts the next glide. Being
 * chased off replaces the running tween with a last straight dash. The slot number held by the
 * fish goes back to FishManager when it leaves.
 */
#include "play/Fish.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Random.h"
#include "engine/ui/Widget.h"
#include "play/FishManager.h"

namespace {
constexpr float kHeadingSeconds = 0.5f;
constexpr float kRunAwaySeconds = 0.5f;
}  // namespace

// Whole seconds index the table, so 3.7 reads entry 3, and the clamp keeps every duration within
// entries 0 to 8.
float Fish::animSpeedFor(float seconds) {
    const int i = std::clamp(static_cast<int>(seconds), 0, 8);
    return Global::fishSpeed[i];
}

int Fish::moveAfterTurn(int back) {
    switch (back) {
        case 0: return 0;
        case 1: return 2;
        case 2: return 1;
        default: return -1;
    }
}

void Fish::awake() {
    if (!fishAnimator) fishAnimator = gameObject().getComponent<engine::Animator>();
    registerHandler("endTurnAni", [this] { endTurnAni(); });
}

void Fish::remap(const engine::CloneMap& map) { map.fix(fishAnimator); }

void Fish::start() {
    // Keeps a second start from moving a fish that is already swimming.
    if (placed_) return;
    placed_ = true;
    auto& rnd = engine().random();
    const float y = rnd.range(-232.f, 232.f);
    mFlip = rnd.range(0, 1) == 1;
    angle = angleTarget = 0;
    gameObject().transform().setLocalPosition(mFlip ? -kStartX : kStartX, y, -1);
    gameObject().transform().setLocalEulerAngles({0, mFlip ? 180.f : 0.f, 0});
    // The fish starts at 465.3, beyond the leaving limit of 450, so the first move has to be a
    // glide: even the shortest advance of 100 brings it to 365.3. A turn here would point it back
    // out.
    fishNextAction(0, 2);
}

void Fish::setAnimSpeed(float s) {
    if (fishAnimator) fishAnimator->setSpeed(s);
}

void Fish::setTint(engine::Color c) {
    for (auto* w : gameObject().getComponentsInChildren<engine::Widget>(true)) w->color = c;
}

void Fish::fishNextAction(int minType, int maxType) {
    auto& rnd = engine().random();
    moveSpeed = rnd.range(1.f, 8.f);
    backMoveType = moveType;
    moveType = rnd.range(minType, maxType);
    fishAction();
}

void Fish::headTo(const engine::Vec3& target) {
    const auto cur = gameObject().transform().localPosition();
    float a = Global::getAngle({target.x, target.y, 0}, {cur.x, cur.y, 0});
    // A flipped fish is already turned 180 degrees about y, so its heading is mirrored to match.
    if (mFlip) a = std::abs(180.f - a);
    if (a != gameObject().transform().localRotation()) engine().tweens().localRotate(gameObject(), a, kHeadingSeconds);
}

void Fish::fishAction() {
    if (runningAway) return;
    auto& rnd = engine().random();
    setAnimSpeed(animSpeedFor(moveSpeed));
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
            setAnimSpeed(1);
            // Without a turn animation the fish turns at once.
            if (!fishAnimator || !fishAnimator->play("Turn", 0.f)) endTurnAni();
            return;
    }
    // A dive of 60 from -270 stops at -285 and not at -330. The top is left open because afterMove
    // treats a height above 460 as leaving.
    target.y = std::max(target.y, kFloorY);
    fishTargetPos = target;
    headTo(target);
    engine().tweens().localMove(gameObject(), target, moveSpeed).setEase(engine::Ease::Linear).onComplete([this] {
        afterMove();
    });
}

void Fish::afterMove() {
    const auto p = gameObject().transform().localPosition();
    if (p.x < -kLeaveX || p.x > kLeaveX || p.y > kLeaveY) {
        leave();
        return;
    }
    fishNextAction(0, 3);
}

void Fish::endTurnAni() {
    if (runningAway || gameObject().isPendingDestroy()) return;
    auto& t = gameObject().transform();
    const float z = t.localEulerAngles().z;
    // The tilt changes sign with the facing: z 20 while facing left becomes -20 while facing
    // right.
    t.setLocalEulerAngles({0, mFlip ? 0.f : 180.f, -z});
    mFlip = !mFlip;
    if (fishAnimator && fishAnimator->isInState("Turn")) fishAnimator->rebind();
    const int next = moveAfterTurn(backMoveType);
    moveType = next >= 0 ? next : engine().random().range(0, 2);
    moveSpeed = engine().random().range(1.f, 8.f);
    fishAction();
}

void Fish::runAway() {
    if (runningAway) return;
    runningAway = true;
    // The old glide must end first, or two tweens would pull on the position at once.
    engine().tweens().killAll(gameObject());
    setAnimSpeed(0.5f);
    const auto cur = gameObject().transform().localPosition();
    const engine::Vec3 target{mFlip ? kLeaveX : -kLeaveX, cur.y, cur.z};
    fishTargetPos = target;
    headTo(target);
    engine().tweens().localMove(gameObject(), target, kRunAwaySeconds).setEase(engine::Ease::Linear).onComplete([this] {
        leave();
    });
}

void Fish::leave() {
    if (FishManager* fm = FishManager::instance) fm->freeSlot(sortoderIdx);
    gameObject().destroy();
}
