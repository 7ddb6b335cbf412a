/*
 * Holds one open question at a time for the player's name. ask stores the callback, and OK, CANCEL
 * and onDisable all go through finish, which answers it once and then has nothing left to call.
 */
#include "services/GamesSignInSheet.h"

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Input.h"
#include "engine/ui/InputField.h"

namespace {

std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

void GamesSignInSheet::awake() {
    registerHandler("clickOk", [this] { clickOk(); });
    registerHandler("clickCancel", [this] { clickCancel(); });
}

void GamesSignInSheet::ask(Answer answer, const std::string& suggestion) {
    if (answer_) finish("");
    answer_ = std::move(answer);
    if (nameInput) nameInput->setText(suggestion);
}

void GamesSignInSheet::clickOk() {
    std::string name = nameInput ? trimmed(nameInput->text()) : std::string();
    if (name.empty()) return;  // the sheet stays until a name is given or it is cancelled
    finish(name);
    gameObject().setActive(false);
}

void GamesSignInSheet::clickCancel() {
    finish("");
    gameObject().setActive(false);
}

void GamesSignInSheet::onDisable() { finish(""); }

void GamesSignInSheet::finish(const std::string& name) {
    if (!answer_) return;
    // The callback is taken out before it runs, so when clickOk answers with a name and then hides
    // the sheet, the empty answer from onDisable finds nothing to call and the name stays the one
    // answer.
    Answer a = std::move(answer_);
    answer_ = nullptr;
    a(name);
}

void GamesSignInSheet::remap(const engine::CloneMap& map) { nameInput = map.map(nameInput); }
