#include "social/gifts/GiftItem.h"

#include "engine/scene/CloneMap.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Toggle.h"
#include "social/card/OtherUserPopup.h"

void GiftItem::awake() { registerHandler("OnOtherUserInfo", [this] { OnOtherUserInfo(); }); }

bool GiftItem::ticked() const { return toggleBtn && toggleBtn->isOn(); }

// Only players have cards: the game's own gifts (sender 0) and bought packs (-1) open none.
void GiftItem::OnOtherUserInfo() { OtherUserPopup::open(fromUserUid, userName, userImg, badgeImg, true); }

void GiftItem::remap(const engine::CloneMap& map) {
    map.fix(toggleBtn);
    map.fix(userImg);
    map.fix(badgeImg);
    map.fix(giftInfolabel);
    map.fix(giftDate);
}
