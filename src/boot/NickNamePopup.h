#pragma once
// The nickname form ("NickNamePopup"), shown by the boot to an account without a nickname.
// `OnLoadGameScene` (static) is raised once after the nickname is stored, then cleared.

#include <functional>

#include "engine/scene/Component.h"
#include "engine/ui/UiEvent.h"

namespace engine {
class InputField;
class Label;
}  // namespace engine

class NickNamePopup : public engine::Cloneable<NickNamePopup> {
public:
    using LoadGameScene = std::function<void()>;
    static engine::UiEvent<> OnLoadGameScene;

    engine::Label* contentText = nullptr;
    engine::Label* nameInputText = nullptr;  // the input's hint
    engine::Label* okBtnText = nullptr;
    engine::InputField* nameInput = nullptr;

    void OnOkBtnClick();

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;
};
