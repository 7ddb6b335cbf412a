#pragma once
// The shared message box (popup "MessageBox"): a text with either OK + CANCEL or one OK.
// A button plays "btn", runs its event's handlers, clears both events and hides the box;
// a box hidden any other way drops its handlers too.

#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/ui/UiEvent.h"

namespace engine {
class GameObject;
class Label;
}  // namespace engine

class MessageBox : public engine::Cloneable<MessageBox> {
public:
    using OnOk = std::function<void()>;
    using OnCancel = std::function<void()>;

    engine::UiEvent<> onOk;
    engine::UiEvent<> onCancel;

    engine::Label* mssText = nullptr;
    engine::GameObject* ok1Btn = nullptr;
    engine::Label* ok1BtnText = nullptr;
    engine::GameObject* cancelBtn = nullptr;
    engine::Label* cancelBtnText = nullptr;
    engine::GameObject* ok2Btn = nullptr;
    engine::Label* ok2BtnText = nullptr;

    // Two buttons when `cancel` is not empty, else one OK button. Handlers are kept.
    void initMessageBox(const std::string& content, const std::string& ok, const std::string& cancel);
    void ok1Click() { press(true); }
    void ok2Click() { press(true); }
    void cancelClick() { press(false); }

    void awake() override;
    void onDisable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void press(bool ok);
};
