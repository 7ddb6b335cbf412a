/*
 * Turns a press and release into a wheel start, and decides what to show when no spin is left.
 * onPointerDown records place and time, release measures the flick and hands the chosen speed to
 * the rotator. UserMenuData::baseSpin says whether a spin is available: canSpin sets it, and
 * update acts once it is false and the wheel stands still.
 */
#include "rewards/dailyspin/SpinSwipeController.h"

#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "lobby/PopupManager.h"
#include "rewards/dailyspin/WheelRotator.h"

using Speed = SpinSwipeController::AnimationSpeedState;

// A flick of -400 pixels in 0.1 s is -4000 per second, so FAST; in 0.4 s it is -1000, so SLOW. At
// -60 in 0.5 s, or -120, the previous speed is used again.
Speed SpinSwipeController::speedFor(float dx, double duration, Speed previous) {
    if (duration >= kMaxDuration || dx >= -kMinDistance) return Speed::STOP;
    // The floor of 1 ms avoids dividing by zero when press and release share one frame time.
    const double v = dx / (duration > 1e-3 ? duration : 1e-3);
    if (v < kFastSpeed) return Speed::FAST;
    if (v < kSlowSpeed) return Speed::SLOW;
    return previous;
}

bool SpinSwipeController::wheelStill() const { return !wheelRotator || wheelRotator->spinSpeedType == Speed::STOP; }

void SpinSwipeController::canSpin() {
    if (pingerObj) pingerObj->setActive(true);
    if (freeSpinObj) freeSpinObj->setActive(false);
    outWait = false;
    UserMenuData::baseSpin = true;
    if (wheelRotator) wheelRotator->initSpinWheel();
}

void SpinSwipeController::update() {
    if (!wheelStill() || outWait || drag) return;
    if (UserMenuData::baseSpin) return;
    if (pingerObj) pingerObj->setActive(false);
    // Counts 0 to 4 offer the advert button; from 5 on the popup is closed.
    if (UserMenuData::adsSpinCount < kAdSpins) {
        if (freeSpinObj && !freeSpinObj->activeSelf()) freeSpinObj->setActive(true);
        return;
    }
    // Set before scheduling, so that the following frames return early and the close is queued
    // once.
    outWait = true;
    invoke("closeSpinPopup", kCloseDelay, [] {
        if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("SpinPopup");
    });
}

bool SpinSwipeController::onPointerDown(const engine::PointerEvent& e) {
    if (!wheelStill() || outWait || !UserMenuData::baseSpin) return true;
    pressPosition = e.design;
    beginDragTime = engine().time().time();
    drag = true;
    return true;
}

void SpinSwipeController::release(engine::Vec2 at) {
    // Both pointer up and end of drag arrive here; the first clears drag, so the second does
    // nothing.
    if (!drag) return;
    drag = false;
    const float dx = at.x - pressPosition.x;
    const double duration = engine().time().time() - beginDragTime;
    const Speed chosen = speedFor(dx, duration, speedState);
    // Repeats speedFor's test so that a flick that does not count leaves speedState alone instead
    // of storing STOP.
    if (duration >= kMaxDuration || dx >= -kMinDistance) return;
    speedState = chosen;
    if (wheelRotator) wheelRotator->StartRotate(speedState);
    if (pingerObj) pingerObj->setActive(false);
}

void SpinSwipeController::remap(const engine::CloneMap& map) {
    map.fix(pingerObj);
    map.fix(freeSpinObj);
    map.fix(wheelRotator);
}
