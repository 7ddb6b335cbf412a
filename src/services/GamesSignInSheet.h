#pragma once
// The desktop's sign-in sheet for the games service: asks for the player's display name.
// OK with a name answers it and hides the sheet; CANCEL, or hiding the sheet any other way
// while a question is open, answers "". Template refs: "nameInput"; buttons send "clickOk"
// and "clickCancel".

#include <functional>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class InputField;
}

class GamesSignInSheet : public engine::Cloneable<GamesSignInSheet> {
public:
    using Answer = std::function<void(const std::string& name)>;

    engine::InputField* nameInput = nullptr;

    // Call after the sheet is shown; `suggestion` pre-fills the input. A question still
    // open is answered "" first.
    void ask(Answer answer, const std::string& suggestion = {});
    bool asking() const { return static_cast<bool>(answer_); }

    void clickOk();
    void clickCancel();

    void awake() override;
    void onDisable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void finish(const std::string& name);
    Answer answer_;
};
