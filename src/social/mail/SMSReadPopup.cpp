/*
 * Shows one message and lets the player delete it or answer it. SMSItem::clickOpenSMS fills in the
 * index, the sender's name and the pictures before the showing, and onEnable then hides the
 * mailbox and fetches the text. Deleting and closing lead back to the mailbox, while writing goes
 * on to SMSSendPopup. loadingObj serves as the busy flag that holds back deleting and writing
 * during a request.
 */
#include "social/mail/SMSReadPopup.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/PopupManager.h"
#include "social/SocialView.h"
#include "social/mail/SMSPopup.h"
#include "social/mail/SMSSendPopup.h"
#include "web/WebManager.h"

using nlohmann::json;

namespace {
// Gives nullptr when the mailbox popup or its component is not there, so callers must test it.
SMSPopup* mailbox() {
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->getPopup("SMSPopup") : nullptr;
    return go ? go->getComponent<SMSPopup>() : nullptr;
}
}  // namespace

void SMSReadPopup::awake() {
    registerHandler("clickDelete", [this] { clickDelete(); });
    registerHandler("clickWrite", [this] { clickWrite(); });
    registerHandler("clickClose", [this] { clickClose(); });
}

void SMSReadPopup::onEnable() {
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("SMSPopup");
    SocialView::setText(writeBtnLabel, Global::localize("SMS_LIST_SEND"));
    SocialView::setText(delBtnLabel, Global::localize("SMS_LIST_DELETE"));
    // Clears the text of the message read before, which would otherwise stand under the new
    // sender's name until the answer comes, or for good if the request fails.
    SocialView::setText(smsContentLabel, "");
    getSMSString();
}

// Without a loadingObj the popup never counts as busy.
bool SMSReadPopup::loading() const { return loadingObj && loadingObj->activeSelf(); }

void SMSReadPopup::getSMSString() {
    if (loadingObj) loadingObj->setActive(true);
    json keys = SocialView::signedInKeys();
    keys["smsuid"] = std::to_string(smsIdx);
    startRoutine(SocialView::request(WebManager::WEB_API_GET_SMS_DATA, std::move(keys),
                                     [this](const std::string& code, const json& answer) {
                                         // Switched off for any code, since delete and write would
                                         // stay blocked after a failed load.
                                         if (loadingObj) loadingObj->setActive(false);
                                         if (code == "S0") SocialView::setPlainText(smsContentLabel, AnswerValues::textOf(answer, "content"));
                                     }));
}

void SMSReadPopup::clickDelete() {
    if (loading()) return;
    PopupManager::playButtonSound();
    // Marks the popup busy, so a second press cannot send the same removal again.
    if (loadingObj) loadingObj->setActive(true);
    json keys = SocialView::signedInKeys();
    keys["smsuid"] = std::to_string(smsIdx);
    startRoutine(SocialView::request(WebManager::WEB_API_GET_SMS_REMOVE, std::move(keys),
                                     [this](const std::string& code, const json&) {
                                         if (loadingObj) loadingObj->setActive(false);
                                         // A refused delete leaves the message open and the
                                         // buttons usable.
                                         if (code != "S0") return;
                                         // Has to come before showPopup, because showing the
                                         // mailbox clears its rows and loads them anew, and
                                         // removeRow would then find no row to take off the
                                         // counts.
                                         if (SMSPopup* box = mailbox()) box->removeRow(smsIdx);
                                         PopupManager* pm = PopupManager::instance();
                                         if (!pm) return;
                                         pm->showPopup("SMSPopup");
                                         pm->hidePopup("SMSReadPopup");
                                     }));
}

void SMSReadPopup::clickWrite() {
    if (loading()) return;
    PopupManager::playButtonSound();
    // The sender's name is passed on as the receiver of the answer.
    SMSSendPopup::openTo(fromNick);
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("SMSReadPopup");
}

// Unlike the other two buttons this one does not test loading(), so the player can leave while a
// request is running. Without a popup manager the reader stays as it is.
void SMSReadPopup::clickClose() {
    PopupManager::playButtonSound();
    PopupManager* pm = PopupManager::instance();
    if (!pm) return;
    pm->showPopup("SMSPopup");
    pm->hidePopup("SMSReadPopup");
}

// smsIdx and fromNick are plain values and need no mapping; each pointer to a child does.
void SMSReadPopup::remap(const engine::CloneMap& map) {
    map.fix(userImg);
    map.fix(badgeImg);
    map.fix(userNameLabel);
    map.fix(smsContentLabel);
    map.fix(delBtnLabel);
    map.fix(writeBtnLabel);
    loadingObj = map.map(loadingObj);
}
