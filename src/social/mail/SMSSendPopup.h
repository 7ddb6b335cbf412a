#pragma once
// The message form ("SMSSendPopup"): recipient nickname and text. Each showing clears both;
// a caller that names the recipient does so through openTo().

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class InputField;
class Label;
}  // namespace engine

class SMSSendPopup : public engine::Cloneable<SMSSendPopup> {
public:
    engine::InputField* nameInput = nullptr;
    engine::InputField* contentInput = nullptr;
    engine::Label* nameLabel = nullptr;
    engine::Label* contentLabel = nullptr;
    engine::Label* nameInpLabel = nullptr;
    engine::Label* contentInpLabel = nullptr;
    engine::Label* sendBtnLabel = nullptr;

    // Shows the form with the recipient filled in.
    static SMSSendPopup* openTo(const std::string& nick);

    void clickSend();
    void clickClose();
    void onSendAnswer(const std::string& code);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;
};
