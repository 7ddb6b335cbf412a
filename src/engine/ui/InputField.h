#pragma once
#include <string>

#include "engine/ui/UiEvent.h"
#include "engine/ui/Widget.h"

namespace engine {

class Label;

// A one-line text entry. A tap focuses it (the platform's text input starts); typed text
// and IME composition arrive from Input. `textLabel` shows the text (as '*' in password
// mode) followed by the composition in progress; `placeholder` shows while it is empty.
// charLimit counts characters (code points); 0 = no limit.
class InputField : public Cloneable<InputField, Widget> {
public:
    bool interactable = true;
    bool password = false;
    int charLimit = 0;
    Label* textLabel = nullptr;
    GameObject* placeholder = nullptr;
    UiEvent<const std::string&> onChange;
    UiEvent<const std::string&> onSubmit;

    const std::string& text() const { return text_; }
    void setText(std::string t);  // no onChange
    bool isFocused() const { return focused_; }

    // From Input while focused.
    void insertText(const std::string& utf8);
    void setComposition(const std::string& utf8) { composition_ = utf8; refresh(); }
    void backspace();
    void submit();

    void start() override { refresh(); }
    void onDisable() override;
    void remap(const CloneMap& map) override;
    bool wantsPointer() const override { return interactable; }
    void onPointerClick(const PointerEvent& e) override;
    void onFocusLost() override;

    static std::size_t countChars(const std::string& utf8);

private:
    void refresh();
    std::string text_;
    std::string composition_;
    bool focused_ = false;
};

}  // namespace engine
