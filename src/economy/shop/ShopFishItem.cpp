/*
 * Fills a fish row of the shop from the fish table and buys the fish by one of two ways. ShopRow
 * handles the tap and the question, then calls buy(), which picks the game server or the store by
 * the product code in the record. The fishCode must be set before setItem().
 */
#include "economy/shop/ShopFishItem.h"

#include <algorithm>

#include "core/Global.h"
#include "economy/EconomyUi.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "rewards/purchase/IAPManager.h"
#include "web/WebManager.h"

void ShopFishItem::remap(const engine::CloneMap& map) {
    remapRow(map);
    map.fix(iconImg);
    for (engine::Label** l : {&growthTimeLabel, &growthClassLabel, &growthCoinLabel, &buyLabel}) map.fix(*l);
}

void ShopFishItem::setItem() {
    const ItemFishData* rec = Global::gItemFishData.find(fishCode);
    if (!rec) return;
    EconomyUi::setText(growthTimeLabel, Global::formatText("{0}{1}", {rec->upgradeTime, Global::localize("SHOP_DAYS")}));
    EconomyUi::setText(growthClassLabel, Global::formatText("{0}:{1}", {Global::localize("FISH_CLASS"), rec->upgradeMax}));
    EconomyUi::setText(growthCoinLabel, Global::formatText("▲ ⓒ{0}", {rec->upgradeCoin}));
    EconomyUi::setText(buyLabel, Global::formatText("ⓖ{0}", {rec->buyCoin}));
    EconomyUi::loadPicture(iconImg, rec->fileName, gameObject().lifetime());
}

std::optional<std::int64_t> ShopFishItem::price() const {
    const ItemFishData* rec = Global::gItemFishData.find(fishCode);
    return rec ? std::optional<std::int64_t>(rec->buyCoin) : std::nullopt;
}

// Fish rows have no name label, so every fish goes by the same general word in the question and
// the success message.
std::string ShopFishItem::itemName() const { return Global::localize("SHOP_TAP_FISH"); }

void ShopFishItem::buy() {
    const ItemFishData* rec = Global::gItemFishData.find(fishCode);
    if (rec && !rec->inappCode.empty())
        buyInappFishItem();
    else
        buyFishItem();
}

// The first flag lets purchase() take a new CCoin balance from the answer as well as GCoin.
void ShopFishItem::buyFishItem() { purchase(WebManager::WEB_API_BUY_SHOP_FISH, "fishkey", fishCode, true, false); }

void ShopFishItem::buyInappFishItem() {
    // The store sells this fish: its product, when the store knows it, goes to the purchase
    // sheet; otherwise the player hears the store is not ready (never a lasting busy box).
    LobbyDialogs::showLoading();
    const ItemFishData* rec = Global::gItemFishData.find(fishCode);
    // Stays -1 when the record or its product code is not found; a match at the third entry of
    // gInAppData gives 2.
    int product = -1;
    if (rec) {
        auto it = std::find(Global::gInAppData.begin(), Global::gInAppData.end(), rec->inappCode);
        if (it != Global::gInAppData.end()) product = static_cast<int>(it - Global::gInAppData.begin());
    }
    IAPManager* store = IAPManager::instance;
    // Buy_Item() is given a position in gInAppData here and one in m_List_Product by InAppItem, so
    // both lists need the same order. The checks before it run left to right and keep a null store
    // from being used.
    const bool started = product >= 0 && store && store->inappOkInit && store->Buy_Item(product);
    LobbyDialogs::hideLoading();
    // The question's box closes after this runs: the notice takes the box a frame later.
    if (!started) invoke("storeNotReady", 0.f, [] { LobbyDialogs::box("STORE_NOT_READY", "OK"); });
}
