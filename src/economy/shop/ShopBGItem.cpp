/*
 * Fills a background row of the shop from the background table and buys that background. ShopPopup
 * sets bgCode before setItem(), since the record, the price and the purchase all depend on it.
 * ShopRow runs the tap and the question, and calls price(), itemName() and buy() here.
 */
#include "economy/shop/ShopBGItem.h"

#include "core/Global.h"
#include "economy/EconomyUi.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "web/WebManager.h"

void ShopBGItem::remap(const engine::CloneMap& map) {
    remapRow(map);
    map.fix(bgImg);
    for (engine::Label** l : {&nameItem, &dayNnight, &buyPrice}) map.fix(*l);
}

// Holds only the texts that depend on the language, so ShopPopup can renew them without reloading
// the picture.
void ShopBGItem::checkLang() {
    const ItemBGData* rec = Global::gBGData.find(bgCode);
    if (!rec) return;
    EconomyUi::setText(nameItem, Global::localize(rec->itemName));
    EconomyUi::setText(dayNnight, Global::localize(rec->dayNnight ? "SHOP_BG_NIGHT" : "SHOP_BG_DAY"));
}

void ShopBGItem::setItem() {
    const ItemBGData* rec = Global::gBGData.find(bgCode);
    if (!rec) return;
    checkLang();
    EconomyUi::setText(buyPrice, Global::formatText("ⓖ {0:N0}", {rec->buyPrice}));
    EconomyUi::loadPicture(bgImg, rec->iconFileName, gameObject().lifetime());
}

// No value means the table has no such background, and ShopRow::clickBuy() then stops without a
// question.
std::optional<std::int64_t> ShopBGItem::price() const {
    const ItemBGData* rec = Global::gBGData.find(bgCode);
    return rec ? std::optional<std::int64_t>(rec->buyPrice) : std::nullopt;
}

std::string ShopBGItem::itemName() const { return nameItem ? nameItem->text : std::string(); }

void ShopBGItem::buyBgItem() { purchase(WebManager::WEB_API_BUY_SHOP_BG, "bgkey", bgCode, false, false); }
