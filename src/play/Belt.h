#pragma once
// One prize belt of the conveyor (tag "Belt", layer "BELT", named like the BELT_INDEX
// member). A medal landing on it reports the drop's end to the game server once, shows the
// amount carried in the medal's name ("Medal;<belt>;<amount>") for a moment and plays its
// crash.
#include <string>
#include <string_view>

#include "engine/scene/Component.h"

namespace engine {
class Animator;
class Label;
}

class Belt : public engine::Cloneable<Belt> {
public:
    engine::Animator* beltAnimator = nullptr;
    engine::Label* scoreText = nullptr;  // optional
    static constexpr int kSoundChannel = 5;
    // The amount shown on a hit stays this long, then the belt is blank again.
    static constexpr float kScoreSeconds = 1.5f;

    // Field `index` of a ';'-separated medal name ("" when absent).
    static std::string nameField(std::string_view name, std::size_t index);

    // The landing of `other` on this belt; a medal counts once, whichever side of the
    // contact is told first.
    void landed(engine::GameObject& other);

    void awake() override;
    void onTriggerEnter(engine::GameObject& other) override;
    void remap(const engine::CloneMap& map) override;
};
