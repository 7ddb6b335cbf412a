/*
 * Slides the panel between its two x positions on each clickOpenMenu, with btnOpen flipped at once
 * and the arrow turned only when the slide has ended.
 */
#include "lobby/MenuForm.h"

#include <cmath>

#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "lobby/PopupManager.h"

MenuForm* MenuForm::instance = nullptr;

void MenuForm::awake() {
    registerHandler("clickOpenMenu", [this] { clickOpenMenu(); });
}

void MenuForm::start() { instance = this; }

void MenuForm::onDestroy() {
    if (instance == this) instance = nullptr;
}

void MenuForm::clickOpenMenu() {
    PopupManager::playButtonSound();
    const bool wasOut = btnOpen;
    btnOpen = !btnOpen;
    engine::Vec3 p = transform().localPosition();
    p.x = wasOut ? kInX : kOutX;
    engine::GameObject* arrow = buttonBG;
    // Ends a slide still running, which would otherwise pull the position against the new one.
    engine().tweens().killAll(gameObject());
    engine().tweens().localMove(gameObject(), p, kSlideSeconds).onComplete([arrow, wasOut] {
        if (!arrow) return;
        // Turning about the vertical axis mirrors the arrow: a negative x scale here.
        engine::Vec3 s = arrow->transform().localScale();
        // Taking the absolute value first makes the direction depend on wasOut alone, however
        // often the arrow was turned.
        s.x = wasOut ? std::abs(s.x) : -std::abs(s.x);
        arrow->transform().setLocalScale(s);
        if (wasOut) arrow->transform().setLocalRotation(0.f);
    });
}

void MenuForm::remap(const engine::CloneMap& map) { buttonBG = map.map(buttonBG); }
