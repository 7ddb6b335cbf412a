/*
 * Sound and animation are independent and optional: one needs an existing SoundManager, the other
 * a linked animator, which remap() repoints when the pin is cloned.
 */
#include "play/Pin.h"

#include "engine/anim/Animator.h"
#include "engine/scene/CloneMap.h"
#include "lobby/SoundManager.h"

void Pin::onTriggerEnter(engine::GameObject&) {
    if (auto* sound = SoundManager::existing()) sound->Play(kSoundChannel, "Pin", false);
    if (pinAnimator) {
        pinAnimator->rebind();
        pinAnimator->play("PinCrash", 0.f);
    }
}

void Pin::remap(const engine::CloneMap& map) { pinAnimator = map.map(pinAnimator); }
