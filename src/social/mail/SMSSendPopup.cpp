/*
 * Runs the form for writing a message to another player. Showing it empties both inputs, openTo()
 * then fills in the recipient, and clickSend() checks the input before posting it. The answer
 * comes back to onSendAnswer(), which closes the form on success and leaves it open otherwise. The
 * loading indicator spans the time between those two methods.
 */
#include "social/mail/SMSSendPopup.h"

#include <nlohmann/json.hpp>

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"
#include "social/SocialView.h"
#include "web/WebManager.h"

// The nickname goes in after showPopup(), because onEnable() clears the inputs at each showing and
// would wipe an earlier value. Returns null if the manager, the popup or its component is absent.
SMSSendPopup* SMSSendPopup::openTo(const std::string& nick) {
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->showPopup("SMSSendPopup") : nullptr;
    auto* form = go ? go->getComponent<SMSSendPopup>() : nullptr;
    if (form && form->nameInput) form->nameInput->setText(nick);
    return form;
}

void SMSSendPopup::awake() {
    registerHandler("clickSend", [this] { clickSend(); });
    registerHandler("clickClose", [this] { clickClose(); });
}

void SMSSendPopup::onEnable() {
    if (nameInput) nameInput->setText("");
    if (contentInput) contentInput->setText("");
    SocialView::setText(nameLabel, Global::localize("SMS_SEND_NAME"));
    SocialView::setText(contentLabel, Global::localize("SMS_SEND_CONTENT"));
    SocialView::setText(nameInpLabel, Global::localize("HERE_INPUT"));
    SocialView::setText(contentInpLabel, Global::localize("HERE_INPUT"));
    SocialView::setText(sendBtnLabel, Global::localize("SMS_LIST_SEND"));
}

void SMSSendPopup::clickSend() {
    PopupManager::playButtonSound();
    const std::string to = nameInput ? nameInput->text() : std::string();
    const std::string text = contentInput ? contentInput->text() : std::string();
    // Both checks come before showLoading(), so these early returns leave no indicator on screen.
    if (to.empty() || text.empty()) {
        LobbyDialogs::box("NEED_INPUT", "OK");
        return;
    }
    // The comparison is exact, so a nickname that differs in case from the player's own passes.
    if (to == UserMenuData::nickName) {
        LobbyDialogs::box("SMS_NO_SEND", "OK");
        return;
    }
    LobbyDialogs::showLoading();
    nlohmann::json keys = SocialView::signedInKeys();
    keys["sendnick"] = to;
    keys["smstext"] = text;
    startRoutine(SocialView::request(WebManager::WEB_API_SEND_SMS, std::move(keys),
                                     [this](const std::string& code, const nlohmann::json&) { onSendAnswer(code); }));
}

void SMSSendPopup::onSendAnswer(const std::string& code) {
    LobbyDialogs::hideLoading();
    if (code == "S0") {
        LobbyDialogs::box("SMS_SEND_OK", "OK");
        if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("SMSSendPopup");
    } else if (code == "E10") {
        // The written text stays in the form; only the recipient must be typed again.
        LobbyDialogs::box("SMS_SEND_FAILED", "OK");
        if (nameInput) nameInput->setText("");
    }
}

void SMSSendPopup::clickClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("SMSSendPopup");
}

// A new widget pointer needs a line here too, or a clone keeps pointing at the original's widget.
void SMSSendPopup::remap(const engine::CloneMap& map) {
    map.fix(nameInput);
    map.fix(contentInput);
    map.fix(nameLabel);
    map.fix(contentLabel);
    map.fix(nameInpLabel);
    map.fix(contentInpLabel);
    map.fix(sendBtnLabel);
}
