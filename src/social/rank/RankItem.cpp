/*
 * Hands a tapped row's player to OtherUserPopup, using the fields that RankPopup filled in.
 */
#include "social/rank/RankItem.h"

#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "social/card/OtherUserPopup.h"

void RankItem::awake() { registerHandler("OnOtherUserInfo", [this] { OnOtherUserInfo(); }); }

void RankItem::OnOtherUserInfo() {
    // The last argument is false on the player's own row, where userUid equals
    // UserMenuData::uniqId.
    OtherUserPopup::open(userUid, nick, userPic, badgePic, userUid != UserMenuData::uniqId);
}

void RankItem::remap(const engine::CloneMap& map) {
    map.fix(rankLabel);
    map.fix(nameLabel);
    map.fix(giftLabel);
    map.fix(userPic);
    map.fix(badgePic);
}
