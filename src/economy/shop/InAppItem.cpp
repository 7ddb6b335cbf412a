/*
 * Connects a coin pack's buy button to the store; ShopPopup fills in the index, texts and picture.
 */
#include "economy/shop/InAppItem.h"

#include "core/Global.h"
#include "economy/EconomyUi.h"
#include "engine/scene/CloneMap.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"
#include "rewards/purchase/IAPManager.h"

void InAppItem::awake() { registerHandler("clickBuy", [this] { clickBuy(); }); }

void InAppItem::onEnable() { EconomyUi::setText(buyBtnLabel, Global::localize("SHOP_BUY")); }

void InAppItem::remap(const engine::CloneMap& map) {
    map.fix(iconImg);
    for (engine::Label** l : {&inappName, &inappCredit, &inappPrice, &buyBtnLabel}) map.fix(*l);
}

void InAppItem::clickBuy() {
    PopupManager::playButtonSound();
    // The loading box goes up before the store is asked. It stays up when a purchase starts and is
    // taken down here only when none does, ahead of the notice.
    LobbyDialogs::showLoading();
    IAPManager* store = IAPManager::instance;
    if (store && store->Buy_Item(inappIdx)) return;  // the store's sheet takes it from here
    LobbyDialogs::hideLoading();
    LobbyDialogs::box("STORE_NOT_READY", "OK");
}
