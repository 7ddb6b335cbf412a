/*
 * Keeps a global pointer to the HitAction awakened last; destroying an older copy leaves a newer
 * one's pointer alone.
 */
#include "play/HitAction.h"

#include "engine/anim/Animator.h"
#include "engine/scene/CloneMap.h"

HitAction* HitAction::instance = nullptr;

void HitAction::awake() { instance = this; }

void HitAction::onDestroy() {
    if (instance == this) instance = nullptr;
}

void HitAction::remap(const engine::CloneMap& map) {
    for (auto*& a : hitAnimator) a = map.map(a);
}
