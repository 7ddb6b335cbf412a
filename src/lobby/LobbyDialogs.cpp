/*
 * Turns localisation keys into popups. Message boxes all go through textBox, which shows the
 * shared popup and fills it; the other calls wrap the popup registry, the notice band and
 * quitting.
 */
#include "lobby/LobbyDialogs.h"

#include "core/Global.h"
#include "engine/scene/GameObject.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupManager.h"

namespace LobbyDialogs {

MessageBox* box(const std::string& messageKey, const std::string& okKey, const std::string& cancelKey,
                std::function<void()> onOk) {
    return textBox(Global::localize(messageKey), okKey, cancelKey, std::move(onOk));
}

MessageBox* textBox(const std::string& text, const std::string& okKey, const std::string& cancelKey,
                    std::function<void()> onOk) {
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->showPopup("MessageBox") : nullptr;
    auto* b = go ? go->getComponent<MessageBox>() : nullptr;
    // Covers a missing registry and a popup without the component alike, so callers must check the
    // result before adding handlers, as Menu::roomEntry does.
    if (!b) return nullptr;
    b->initMessageBox(text, Global::localize(okKey),
                      cancelKey.empty() ? std::string() : Global::localize(cancelKey));
    // An empty function is left out, so the handler list never holds something that cannot be
    // called.
    if (onOk) b->onOk += std::move(onOk);
    return b;
}

void sameUser() {
    box("SAME_USER", "OK", {}, [] { Global::quitApplication(); });
}

void notice(const std::string& key) { Global::alramMessage(Global::localize(key)); }

void showLoading() {
    if (PopupManager* pm = PopupManager::instance()) pm->showPopup("LoadingPopup");
}

void hideLoading() {
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("LoadingPopup");
}

}  // namespace LobbyDialogs
