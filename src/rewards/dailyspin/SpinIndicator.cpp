/*
 * Turns the wheel's angle into contact start and end events by comparing which pins are near the
 * pointer now with those remembered in touching_ from the last check. WheelRotator::turn calls
 * checkContacts after moving the disc, and the events answer by setting flags on the rotator that
 * its next turn reads. The winning pin's start asks for the last slow-down, its later end for the
 * stop.
 */
#include "rewards/dailyspin/SpinIndicator.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "lobby/SoundManager.h"
#include "rewards/dailyspin/SpinHandleObject.h"
#include "rewards/dailyspin/SpinPrizeObject.h"
#include "rewards/dailyspin/WheelRotator.h"

namespace {

// Smallest difference of two angles, degrees, 0..180.
float angleGap(float a, float b) {
    // 350 and 10 differ by 340, which folds to 20.
    float d = std::fmod(std::fabs(a - b), 360.f);
    return d > 180.f ? 360.f - d : d;
}

// A pin without a prize gives -1, which matches no segment from 0 to 9.
int indexOf(const SpinHandleObject& pin) { return pin.prizeObject ? pin.prizeObject->index_ : -1; }

}  // namespace

void SpinIndicator::checkContacts(float wheelAngle) {
    if (!rotator) return;
    for (const auto& child : rotator->gameObject().children()) {
        const auto* pin = child->getComponent<SpinHandleObject>();
        if (!pin) continue;
        const bool inside = angleGap(pin->localAngle() + wheelAngle, kPointerAngle) < contactDegrees;
        const auto it = std::find(touching_.begin(), touching_.end(), pin);
        const bool was = it != touching_.end();
        if (inside && !was) {
            touching_.push_back(pin);
            onContactStart(*pin);
        } else if (!inside && was) {
            touching_.erase(it);
            onContactEnd(*pin);
        }
    }
}

void SpinIndicator::onContactStart(const SpinHandleObject& pin) {
    if (SoundManager* sm = SoundManager::existing()) sm->Play(0, "spin", false);
    // isStopStart is false until the wheel has slowed to its cruise, so earlier passes of the
    // winning pin just click.
    if (rotator && rotator->isStopStart && indexOf(pin) == stopPrizeIndex) rotator->StartStopSpinProcess();
}

void SpinIndicator::onContactEnd(const SpinHandleObject& pin) {
    if (rotator && rotator->isGoingtoStop && indexOf(pin) == stopPrizeIndex) rotator->StopSpinProcess();
}

void SpinIndicator::remap(const engine::CloneMap& map) { map.fix(rotator); }
