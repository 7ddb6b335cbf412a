/*
 * Fills a badge row of the shop from the badge table and buys that badge. ShopPopup sets badgeIdx
 * and then calls setItem(); on later showings it calls only checkLang(), which renews the
 * translated texts. The tap, the balance check and the question come from ShopRow, which calls
 * back into price(), itemName() and buy().
 */
#include "economy/shop/BadgeItem.h"

#include "core/Global.h"
#include "economy/EconomyUi.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "web/WebManager.h"

void BadgeItem::remap(const engine::CloneMap& map) {
    remapRow(map);
    map.fix(iconImg);
    for (engine::Label** l : {&nameLabel, &daysLabel, &buyPriceLabel}) map.fix(*l);
}

void BadgeItem::checkLang() {
    const BadgeData* rec = Global::gBadgeData.find(badgeIdx);
    if (!rec) return;
    EconomyUi::setText(nameLabel, Global::localize(rec->nameKey));
    EconomyUi::setText(daysLabel, Global::formatText("{0} {1}", {rec->useDays, Global::localize("SHOP_DAYS")}));
}

void BadgeItem::setItem() {
    const BadgeData* rec = Global::gBadgeData.find(badgeIdx);
    if (!rec) return;
    EconomyUi::setText(buyPriceLabel, Global::formatText("ⓖ{0:N0}", {rec->buyPrice}));
    checkLang();
    EconomyUi::loadPicture(iconImg, rec->fileName, gameObject().lifetime());
}

std::optional<std::int64_t> BadgeItem::price() const {
    const BadgeData* rec = Global::gBadgeData.find(badgeIdx);
    return rec ? std::optional<std::int64_t>(rec->buyPrice) : std::nullopt;
}

std::string BadgeItem::itemName() const { return nameLabel ? nameLabel->text : std::string(); }

// The flags leave CCoin untouched and turn on the leaderboard and achievement steps of purchase().
void BadgeItem::buyBadgeItem() { purchase(WebManager::WEB_API_BUY_BADGE, "badgekey", badgeIdx, false, true); }
