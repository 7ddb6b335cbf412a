#pragma once
// The registration form ("JoinPopup"). A new account goes back to the sign-in form, where
// the player signs in with it.

#include "engine/scene/Component.h"

namespace engine {
class InputField;
class Label;
}  // namespace engine

class JoinPopup : public engine::Cloneable<JoinPopup> {
public:
    engine::Label* TitleLabel = nullptr;
    engine::Label* IDLabel = nullptr;
    engine::Label* PwdLabel = nullptr;
    engine::Label* EmailLabel = nullptr;
    engine::Label* JoinLabel = nullptr;
    engine::Label* CloseLabel = nullptr;
    engine::InputField* IDInput = nullptr;
    engine::InputField* Pwd1Input = nullptr;
    engine::InputField* Pwd2Input = nullptr;
    engine::InputField* EmailInput = nullptr;

    void clickJoin();
    void clickClose();

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;
};
