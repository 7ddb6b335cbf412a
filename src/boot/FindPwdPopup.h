#pragma once
// The forgotten-password form ("FindPwdPopup"): asks the server to mail a temporary password.

#include "engine/scene/Component.h"

namespace engine {
class InputField;
class Label;
}  // namespace engine

class FindPwdPopup : public engine::Cloneable<FindPwdPopup> {
public:
    engine::Label* TitleLabel = nullptr;
    engine::Label* IDLabel = nullptr;
    engine::Label* EmailLabel = nullptr;
    engine::Label* FdPwdLabel = nullptr;
    engine::Label* CloseLabel = nullptr;
    engine::InputField* IdInput = nullptr;
    engine::InputField* EmailInput = nullptr;

    void clickForgotPass();
    void clickClose();

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;
};
