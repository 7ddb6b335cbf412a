#pragma once
// The password change form ("ChangePasswordPopup", opened from the settings). The stored
// sign-in password is not changed by it.

#include "engine/scene/Component.h"

namespace engine {
class InputField;
class Label;
}  // namespace engine

class ChangePasswordPopup : public engine::Cloneable<ChangePasswordPopup> {
public:
    engine::Label* TitleLabel = nullptr;
    engine::Label* OldPwdLabel = nullptr;
    engine::Label* NewPwdLabel = nullptr;
    engine::Label* ChangeLabel = nullptr;
    engine::InputField* OldPwdInput = nullptr;
    engine::InputField* NewPwd1Input = nullptr;
    engine::InputField* NewPwd2Input = nullptr;

    void clickChangePwd();
    void clickClose();

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;
};
