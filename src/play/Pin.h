#pragma once
// One pin of the board: a contact plays the pin sound and its crash animation.
#include "engine/scene/Component.h"

namespace engine {
class Animator;
}

class Pin : public engine::Cloneable<Pin> {
public:
    engine::Animator* pinAnimator = nullptr;
    static constexpr int kSoundChannel = 9;

    void onTriggerEnter(engine::GameObject& other) override;
    void remap(const engine::CloneMap& map) override;
};
