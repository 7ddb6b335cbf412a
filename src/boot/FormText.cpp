/*
 * Small helpers for filling captions and for emptying and reading inputs, each tolerating a null
 * widget so a form template may leave one out.
 */
#include "boot/FormText.h"

#include "core/Global.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"

namespace FormText {

void caption(engine::Label* label, const char* key) {
    if (label) label->text = Global::localize(key);
}

void clear(std::initializer_list<engine::InputField*> inputs) {
    for (engine::InputField* f : inputs)
        if (f) f->setText("");
}

std::string text(const engine::InputField* input) { return input ? input->text() : std::string(); }

}  // namespace FormText
