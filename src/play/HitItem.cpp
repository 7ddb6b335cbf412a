/*
 * Registers the end-event handler by name; an object without an Animator is just hidden, with no
 * rewind.
 */
#include "play/HitItem.h"

#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"

void HitItem::awake() {
    registerHandler("hitActionFinish", [this] { hitActionFinish(); });
}

void HitItem::hitActionFinish() {
    if (auto* animator = gameObject().getComponent<engine::Animator>()) animator->play("New State", 0.f);
    gameObject().setActive(false);
}
