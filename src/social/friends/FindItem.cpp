/*
 * Handles one row of the waiting requests. Both buttons go through answer(), which differs only in
 * endpoint and id key, and a settled request removes its own row and closes the gap in the list.
 */
#include "social/friends/FindItem.h"

#include <nlohmann/json.hpp>

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"
#include "social/SocialView.h"
#include "social/card/OtherUserPopup.h"
#include "web/WebManager.h"

void FindItem::awake() {
    registerHandler("clickAccept", [this] { clickAccept(); });
    registerHandler("clickCancel", [this] { clickCancel(); });
    registerHandler("OnOtherUserInfo", [this] { OnOtherUserInfo(); });
}

void FindItem::clickAccept() { answer(WebManager::WEB_API_ADD_FRIEND, "fruid"); }
void FindItem::clickCancel() { answer(WebManager::WEB_API_FRIEND_REQUEST_CANCEL, "friendid"); }

// The two endpoints expect the same id under different names: accepting sends "fruid", refusing
// sends "friendid".
void FindItem::answer(const char* endpoint, const char* idKey) {
    PopupManager::playButtonSound();
    LobbyDialogs::showLoading();
    nlohmann::json keys = SocialView::signedInKeys();
    keys[idKey] = std::to_string(friendUId);
    startRoutine(SocialView::request(endpoint, std::move(keys), [this](const std::string& code, const nlohmann::json&) {
        // Hidden before the code is looked at, so that no answer leaves the loading popup up.
        // After an empty code or "ES" the row stays and can be tapped again.
        LobbyDialogs::hideLoading();
        // Accepted, refused or refused by the server: the request is answered either way.
        if (code.empty() || code == "ES") return;
        // The parent is read while the row still exists; after destroy() only this local pointer
        // is used.
        engine::GameObject* list = gameObject().parent();
        gameObject().setActive(false);
        gameObject().destroy();
        SocialView::relayout(list, false, 0);
    }));
}

void FindItem::OnOtherUserInfo() { OtherUserPopup::open(friendUId, nickName, frImg, badgeImg, false); }

void FindItem::remap(const engine::CloneMap& map) {
    map.fix(frImg);
    map.fix(badgeImg);
    map.fix(nameLabel);
}
