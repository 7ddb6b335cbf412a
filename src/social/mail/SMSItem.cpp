/*
 * Handles the taps on one mailbox row, whose fields SMSPopup fills from the server's list. A tick
 * is reported to the mailbox, which keeps the count, and a tap hands the message over to the
 * shared SMSReadPopup. The row has no read flag of its own: the newPin object being on is the
 * unread state.
 */
#include "social/mail/SMSItem.h"

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Toggle.h"
#include "lobby/PopupManager.h"
#include "social/SocialView.h"
#include "social/card/OtherUserPopup.h"
#include "social/mail/SMSPopup.h"
#include "social/mail/SMSReadPopup.h"

void SMSItem::awake() {
    registerHandler("clickOpenSMS", [this] { clickOpenSMS(); });
    registerHandler("itemToggle", [this] { itemToggle(); });
    registerHandler("OnOtherUserInfo", [this] { OnOtherUserInfo(); });
}

// activeSelf is the pin's own switch, so a row stays unread while the mailbox around it is hidden.
// A row without a pin counts as read.
bool SMSItem::unread() const { return newPin && newPin->activeSelf(); }
bool SMSItem::ticked() const { return toggleObj && toggleObj->isOn(); }

// Passes on the toggle's state as it is now, so the toggle must have changed before this handler
// runs; toggleSms adds or takes off one by it.
void SMSItem::itemToggle() {
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* box = pm ? pm->getPopup("SMSPopup") : nullptr;
    if (auto* popup = box ? box->getComponent<SMSPopup>() : nullptr) popup->toggleSms(ticked());
}

void SMSItem::clickOpenSMS() {
    PopupManager::playButtonSound();
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->getPopup("SMSReadPopup") : nullptr;
    // A reader that does not exist yet is created by showing it, then switched off, so that the
    // showPopup further down enables it again with the message filled in.
    if (!go && pm) {
        go = pm->showPopup("SMSReadPopup");
        if (go) go->setActive(false);
    }
    auto* reader = go ? go->getComponent<SMSReadPopup>() : nullptr;
    if (!reader) return;
    // Must be set before the reader is shown, because its onEnable requests the text by smsIdx.
    reader->smsIdx = smsIdx;
    reader->fromNick = fromNick;
    SocialView::setPlainText(reader->userNameLabel, fromNick);
    if (reader->userImg && userPic) reader->userImg->copyImageFrom(*userPic);
    if (reader->badgeImg) {
        // The reader is reused from message to message, so a row without a badge has to clear the
        // one left by the last.
        if (badgeImg) reader->badgeImg->copyImageFrom(*badgeImg);
        else reader->badgeImg->clearImage();
    }
    pm->showPopup("SMSReadPopup");
    if (unread()) {
        // With the pin off, opening the same row again no longer lowers the counter.
        newPin->setActive(false);
        SMSPopup::countOneRead();
    }
}

void SMSItem::OnOtherUserInfo() { OtherUserPopup::open(fromUserUid, fromNick, userPic, badgeImg, true); }

void SMSItem::remap(const engine::CloneMap& map) {
    map.fix(nameLabel);
    map.fix(dateLabel);
    map.fix(userPic);
    map.fix(badgeImg);
    map.fix(toggleObj);
    newPin = map.map(newPin);
}
