/*
 * Runs the buttons of one row in the friend list. Messages, coins and the card are passed on to
 * their own popups with the row's id or name, while deletion asks first, calls the server and
 * removes the row only on success.
 */
#include "social/friends/FriendItem.h"

#include <nlohmann/json.hpp>

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"
#include "social/SocialView.h"
#include "social/card/OtherUserPopup.h"
#include "social/gifts/SendPopup.h"
#include "social/mail/SMSSendPopup.h"
#include "web/WebManager.h"

void FriendItem::awake() {
    registerHandler("clickDeleteFriend", [this] { clickDeleteFriend(); });
    registerHandler("clickSendSMS", [this] { clickSendSMS(); });
    registerHandler("clickSendCoin", [this] { clickSendCoin(); });
    registerHandler("OnOtherUserInfo", [this] { OnOtherUserInfo(); });
}

void FriendItem::clickDeleteFriend() {
    PopupManager::playButtonSound();
    // The question can outlive the row, for example when the list is cleared meanwhile, so the
    // callback checks the lifetime token before it touches this.
    LobbyDialogs::box("FRIEND_DELETE_MSS", "OK", "CANCEL", [this, life = gameObject().lifetime()] {
        if (!life.expired()) deleteFriend();
    });
}

void FriendItem::deleteFriend() {
    LobbyDialogs::showLoading();
    nlohmann::json keys = SocialView::signedInKeys();
    keys["fruid"] = std::to_string(friendUId);
    startRoutine(SocialView::request(WebManager::WEB_API_DEL_MY_FRIEND, std::move(keys),
                                     [this](const std::string& code, const nlohmann::json&) {
                                         LobbyDialogs::hideLoading();
                                         // Any code other than "S0" keeps the row, since the
                                         // friend was not confirmed as removed.
                                         if (code != "S0") return;
                                         // Taken before destroy(), because the list must be laid
                                         // out again once the row is gone.
                                         engine::GameObject* list = gameObject().parent();
                                         gameObject().setActive(false);
                                         gameObject().destroy();
                                         SocialView::relayout(list, false, 0);
                                     }));
}

void FriendItem::clickSendSMS() {
    PopupManager::playButtonSound();
    SMSSendPopup::openTo(nickName);
}

void FriendItem::clickSendCoin() {
    PopupManager::playButtonSound();
    SendPopup::openTo(friendUId, nickName);
}

// The last argument hides the card's add button, as this player is already a friend. open() plays
// the button sound, so none is played here.
void FriendItem::OnOtherUserInfo() { OtherUserPopup::open(friendUId, nickName, frImg, badgeImg, false); }

void FriendItem::remap(const engine::CloneMap& map) {
    map.fix(frImg);
    map.fix(badgeImg);
    map.fix(nameLabel);
}
