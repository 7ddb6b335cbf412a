/*
 * Edits a line of UTF-8 text at its end. Input sends typed text, compositions and backspaces to
 * the focused field; text_ holds what is committed, composition_ what the IME is still working on,
 * and refresh() shows both in the label. Each edit must end in refresh(), as the label is not
 * updated elsewhere.
 */
#include "engine/ui/InputField.h"

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Input.h"
#include "engine/ui/Label.h"

namespace engine {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte character such
// as C3 A9 counts once.
std::size_t InputField::countChars(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void InputField::setText(std::string t) {
    // keep whole characters only up to the limit
    if (charLimit > 0 && countChars(t) > static_cast<std::size_t>(charLimit)) {
        std::size_t n = 0, i = 0;
        for (; i < t.size(); ++i) {
            // Stops at the first byte of the character beyond the limit: with limit 2 and bytes 61
            // C3 A9 62 it stops at index 3, keeping two whole characters.
            if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80 && n++ == static_cast<std::size_t>(charLimit)) break;
        }
        t.resize(i);
    }
    text_ = std::move(t);
    refresh();
}

void InputField::insertText(const std::string& utf8) {
    composition_.clear();
    // Compared afterwards because setText() may cut everything that was added; a full field then
    // sends no onChange.
    std::string before = text_;
    std::string clean;
    // Filtering byte by byte keeps multi-byte characters whole, as all their bytes are 0x80 or
    // above.
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;  // no control characters
    setText(text_ + clean);
    if (text_ != before) onChange.invoke(text_);
}

void InputField::backspace() {
    if (!composition_.empty()) return;  // the IME handles its own editing
    if (text_.empty()) return;
    // Moves back over continuation bytes to the character's first byte, so a whole character is
    // removed.
    std::size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    text_.resize(i);
    refresh();
    onChange.invoke(text_);
}

void InputField::submit() { onSubmit.invoke(text_); }

void InputField::refresh() {
    if (textLabel) {
        // One line that scrolls: the end of a long text stays in view.
        textLabel->wrap = false;
        textLabel->fit = Label::Fit::ScrollEnd;
        std::string shown;
        if (password) shown.assign(countChars(text_), '*');
        else shown = text_;
        textLabel->text = shown + composition_;
    }
    if (placeholder) placeholder->setActive(text_.empty() && composition_.empty());
}

void InputField::onPointerClick(const PointerEvent& e) {
    if (!interactable || !e.input) return;
    focused_ = true;
    e.input->setFocus(this);
}

void InputField::onFocusLost() {
    focused_ = false;
    // An unfinished composition is dropped, while committed text stays.
    composition_.clear();
    refresh();
}

void InputField::onDisable() {
    // Only a focused field clears the focus, so disabling another field does not interrupt typing.
    if (focused_ && Input::current()) Input::current()->setFocus(nullptr);
    focused_ = false;
}

void InputField::remap(const CloneMap& map) {
    textLabel = map.map(textLabel);
    placeholder = map.map(placeholder);
}

}  // namespace engine
