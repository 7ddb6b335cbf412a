/*
 * Fills a prop row of the shop from the prop table and buys that prop. ShopPopup sets propCode and
 * calls setItem(); ShopRow then runs the tap and the question through price(), itemName() and
 * buy().
 */
#include "economy/shop/ShopPropItem.h"

#include "core/Global.h"
#include "economy/EconomyUi.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "web/WebManager.h"

void ShopPropItem::remap(const engine::CloneMap& map) {
    remapRow(map);
    map.fix(propImg);
    map.fix(nameItem);
    map.fix(buyPrice);
}

void ShopPropItem::checkLang() {
    if (const ItemPropData* rec = Global::gPropData.find(propCode)) EconomyUi::setText(nameItem, Global::localize(rec->itemName));
}

void ShopPropItem::setItem() {
    const ItemPropData* rec = Global::gPropData.find(propCode);
    if (!rec) return;
    checkLang();
    EconomyUi::setText(buyPrice, Global::formatText("ⓖ {0:N0}", {rec->buyPrice}));
    EconomyUi::loadPicture(propImg, rec->iconFileName, gameObject().lifetime());
}

std::optional<std::int64_t> ShopPropItem::price() const {
    const ItemPropData* rec = Global::gPropData.find(propCode);
    return rec ? std::optional<std::int64_t>(rec->buyPrice) : std::nullopt;
}

std::string ShopPropItem::itemName() const { return nameItem ? nameItem->text : std::string(); }

// The key sent is the prop's table key, whereas InvenPropItem sends the code of an owned piece
// under the same name. Neither CCoin nor the badge steps apply.
void ShopPropItem::buyPropItem() { purchase(WebManager::WEB_API_BUY_SHOP_PROP, "propkey", propCode, false, false); }
