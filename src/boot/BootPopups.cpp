/*
 * Forwards show and hide requests to the popup registry and fills the shared message box with
 * localised texts. Callers that need to react to the buttons work with the box returned here.
 */
#include "boot/BootPopups.h"

#include "core/Global.h"
#include "engine/scene/GameObject.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupManager.h"

namespace BootPopups {

engine::GameObject* show(const std::string& name) {
    PopupManager* pm = PopupManager::instance();
    return pm ? pm->showPopup(name) : nullptr;
}

void hide(const std::string& name) {
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup(name);
}

// Returns null when there is no registry, no popup or no MessageBox component on it, so callers
// check before using the result. An empty cancel key is passed on as empty text without being
// looked up.
MessageBox* box(const std::string& messageKey, const std::string& okKey, const std::string& cancelKey) {
    engine::GameObject* go = show("MessageBox");
    auto* b = go ? go->getComponent<MessageBox>() : nullptr;
    if (b)
        b->initMessageBox(Global::localize(messageKey), Global::localize(okKey),
                          cancelKey.empty() ? std::string() : Global::localize(cancelKey));
    return b;
}

void refusal(const std::string& messageKey) { box(messageKey, "OK"); }

void showLoading() { show("LoadingPopup"); }
void hideLoading() { hide("LoadingPopup"); }

}  // namespace BootPopups
