#pragma once
// The slide-out side menu of the play scene ("MenuForm"): its button, and the play scene
// when auto play starts, slide the panel in or out. The object carrying it must be named
// "MenuForm" (the play scene finds it by name and sends "clickOpenMenu"). Main thread only.

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

class MenuForm : public engine::Cloneable<MenuForm> {
public:
    static MenuForm* instance;
    static constexpr float kOutX = -28.f;   // panel out (visible)
    static constexpr float kInX = -330.f;   // panel in (hidden)
    static constexpr float kSlideSeconds = 0.5f;

    bool btnOpen = false;                 // the panel is out
    engine::GameObject* buttonBG = nullptr;  // arrow picture that flips

    void clickOpenMenu();

    void awake() override;
    void start() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;
};
