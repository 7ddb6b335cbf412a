/*
 * Plays the shop, the inventory and the card collection through their popups and buttons, and
 * judges an action by the game state that changes afterwards. A typical action opens a popup and
 * tab, finds the row by its component, taps a button in it and waits until the client is idle and
 * a balance, a flag or the row itself has changed. A step that fails ends the method with false
 * and leaves the popup as it is. Inventory methods share one numbering, 0 fish, 1 background, 2
 * prop, 3 badge, and ownedKey() yields the keys that the others take.
 */
#include "app/bot/EconomyTour.h"

#include "app/bot/UiDriver.h"
#include "core/UserMenuData.h"
#include "economy/aquarium/LobbyFishManager.h"
#include "economy/aquarium/PropItem.h"
#include "economy/aquarium/PropManager.h"
#include "economy/collection/CollectPopup.h"
#include "economy/inventory/InvenBGItem.h"
#include "economy/inventory/InvenBadgeItem.h"
#include "economy/inventory/InvenFishItem.h"
#include "economy/inventory/InvenPopup.h"
#include "economy/inventory/InvenPropItem.h"
#include "economy/shop/BadgeItem.h"
#include "economy/shop/ShopBGItem.h"
#include "economy/shop/ShopFishItem.h"
#include "economy/shop/ShopPopup.h"
#include "economy/shop/ShopPropItem.h"
#include "engine/scene/GameObject.h"
#include <algorithm>

#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Toggle.h"
#include "lobby/Menu.h"

namespace {

// The shown row of `grid` whose component T says `match`.
template <class T, class Match>
engine::GameObject* rowOf(engine::GameObject* grid, Match match) {
    if (!grid) return nullptr;
    // The first match wins. Inactive rows and rows already marked for destruction are passed over,
    // so a stale row is not tapped. The component is tested before match runs, because match takes
    // it by reference.
    for (const auto& child : grid->children())
        if (auto* row = child->getComponent<T>(); row && child->activeInHierarchy() && !child->isPendingDestroy() && match(*row))
            return child.get();
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- shop

bool EconomyTour::buyItem(int kind, int code) {
    // Indexed by kind, so kind must be 0, 1 or 2; the switch below sends anything past 1 to the
    // props.
    static const char* subTabs[] = {"box/collectPn/subTabs/fish", "box/collectPn/subTabs/bg", "box/collectPn/subTabs/prop"};
    if (!openPopup("open shop", "ShopPopup", "ShopBtn") || !tapIn("shop items", "ShopPopup", "box/tabs/collectTab")) return false;
    auto* shop = ui_.shownPopup("ShopPopup")->getComponent<ShopPopup>();
    engine::GameObject* toggle = ui_.inPopup("ShopPopup", subTabs[kind]);
    auto* t = toggle ? toggle->getComponent<engine::Toggle>() : nullptr;
    // The sub-tab is tapped only when its toggle is off. If the toggle is not found, the tap is
    // skipped and the wait for the row decides.
    if (t && !t->isOn() && !tapIn("shop sub-tab", "ShopPopup", subTabs[kind])) return false;
    engine::GameObject* row = nullptr;
    // The row is looked up afresh on each check, and the one found is kept for the buy tap below.
    if (!wait_("shop row", kTapSeconds, [&] {
            switch (kind) {
                case 0: row = rowOf<ShopFishItem>(shop->collectTrans, [&](auto& r) { return r.fishCode == code; }); break;
                case 1: row = rowOf<ShopBGItem>(shop->collectTrans, [&](auto& r) { return r.bgCode == code; }); break;
                default: row = rowOf<ShopPropItem>(shop->collectTrans, [&](auto& r) { return r.propCode == code; }); break;
            }
            return row != nullptr;
        }))
        return false;
    // Read before the tap, because a changed balance is the proof of purchase: with 500 gift coins
    // and a price of 120, the wait is met once GCoin reads 380 and idle() holds. An answer that
    // leaves the balance alone does not meet it.
    const std::int64_t before = UserMenuData::GCoin;
    return tapObject("buy", row->find("buyBtn")) && confirm("confirm purchase") &&
           wait_("purchase answer", kAnswerSeconds, [&] { return idle() && UserMenuData::GCoin != before; });
}

bool EconomyTour::buyBadge(int code) {
    if (!openPopup("open shop", "ShopPopup", "ShopBtn") || !tapIn("shop badges", "ShopPopup", "box/tabs/badgeTab")) return false;
    auto* shop = ui_.shownPopup("ShopPopup")->getComponent<ShopPopup>();
    engine::GameObject* row = rowOf<BadgeItem>(shop->badgeTrans, [&](auto& r) { return r.badgeIdx == code; });
    const std::int64_t before = UserMenuData::GCoin;
    // A badge without a shown row ends here with false, before row is dereferenced.
    return row && tapObject("buy badge", row->find("buyBtn")) && confirm("confirm badge") &&
           wait_("badge answer", kAnswerSeconds, [&] { return idle() && UserMenuData::GCoin != before; });
}

bool EconomyTour::closeShop() { return closePopup("close shop", "ShopPopup"); }

// ---------------------------------------------------------------- inventory

bool EconomyTour::openInventoryTab(const std::string& step, int tab) {
    // Same order as kind in the other inventory methods, so they can pass kind straight in as tab.
    static const char* tabs[] = {"box/fishTab", "box/bgTab", "box/propTab", "box/badgeTab"};
    if (!openPopup(step, "InvenPopup", "InvenBtn")) return false;
    // The list is asked of the server at every tab tap: wait for it.
    return wait_(step + " idle", kAnswerSeconds, [&] {
               // This first wait lets a load already under way finish before the tab is tapped;
               // the one after the tap covers the load which that tap starts. A popup without a
               // loadingObj counts as loaded.
               auto* inv = ui_.shownPopup("InvenPopup")->getComponent<InvenPopup>();
               return !inv->loadingObj || !inv->loadingObj->activeSelf();
           }) &&
           tapIn(step, "InvenPopup", tabs[tab]) && wait_(step + " list", kAnswerSeconds, [&] {
               auto* inv = ui_.shownPopup("InvenPopup")->getComponent<InvenPopup>();
               return !inv->loadingObj || !inv->loadingObj->activeSelf();
           });
}

// Only looks, taps nothing. What key means depends on kind: fish and badges are matched by fishKey
// and badgeKey, backgrounds and props by bgCode and propCode. Returns null when the inventory is
// not shown.
engine::GameObject* EconomyTour::inventoryRow(int kind, std::int64_t key) const {
    engine::GameObject* popup = ui_.shownPopup("InvenPopup");
    auto* inv = popup ? popup->getComponent<InvenPopup>() : nullptr;
    if (!inv) return nullptr;
    switch (kind) {
        case 0: return rowOf<InvenFishItem>(inv->fishTrans, [&](auto& r) { return r.fishKey == key; });
        case 1: return rowOf<InvenBGItem>(inv->bgTrans, [&](auto& r) { return r.bgCode == key; });
        case 2: return rowOf<InvenPropItem>(inv->propTrans, [&](auto& r) { return r.propCode == key; });
        default: return rowOf<InvenBadgeItem>(inv->badgeTrans, [&](auto& r) { return r.badgeKey == key; });
    }
}

// Picks the first row of that kind that is not in use and returns the field inventoryRow()
// compares, so the result can go straight to the methods below. Empty when the tab did not open or
// every shown row is in use.
std::optional<std::int64_t> EconomyTour::ownedKey(int kind) {
    static const char* steps[] = {"inventory fish", "inventory backgrounds", "inventory props", "inventory badges"};
    if (!openInventoryTab(steps[kind], kind)) return std::nullopt;
    auto* inv = ui_.shownPopup("InvenPopup")->getComponent<InvenPopup>();
    engine::GameObject* row = nullptr;
    switch (kind) {
        case 0: row = rowOf<InvenFishItem>(inv->fishTrans, [](auto& r) { return r.use == 0; }); break;
        case 1: row = rowOf<InvenBGItem>(inv->bgTrans, [](auto& r) { return r.use == 0; }); break;
        case 2: row = rowOf<InvenPropItem>(inv->propTrans, [](auto& r) { return r.use == 0; }); break;
        default: row = rowOf<InvenBadgeItem>(inv->badgeTrans, [](auto& r) { return r.badgeEquip == 0; }); break;
    }
    if (!row) return std::nullopt;
    if (auto* r = row->getComponent<InvenFishItem>()) return r->fishKey;
    if (auto* r = row->getComponent<InvenBGItem>()) return r->bgCode;
    if (auto* r = row->getComponent<InvenPropItem>()) return r->propCode;
    // No null check is needed: a row that reaches this line was chosen by its InvenBadgeItem.
    return row->getComponent<InvenBadgeItem>()->badgeKey;
}

bool EconomyTour::putFishIn(std::int64_t fishKey) {
    if (!openInventoryTab("inventory fish", 0)) return false;
    engine::GameObject* row = inventoryRow(0, fishKey);
    if (!row || !tapObject("put fish in", row->find("useBtn"))) return false;
    auto* fish = row->getComponent<InvenFishItem>();
    bool refused = false;
    const bool answered = wait_("fish answer", kAnswerSeconds, [&] {
        // A message box also counts as an answer: its text is kept in lastBox_, OK is tapped, and
        // true ends the wait at once. The refused flag then turns the result into false.
        if (ui_.shownPopup("MessageBox")) {
            lastBox_ = ui_.messageBoxText();
            refused = true;
            if (engine::GameObject* ok = ui_.messageBoxOk()) ui_.tap(*ok);
            return true;
        }
        return idle() && fish->use == 1;
    });
    return answered && !refused;
}

bool EconomyTour::useBackground(std::int64_t bgKey) {
    if (!openInventoryTab("inventory backgrounds", 1)) return false;
    // Despite its name, bgKey is compared with the row's bgCode.
    engine::GameObject* row = inventoryRow(1, bgKey);
    if (!row || !tapObject("use background", row->find("useBtn"))) return false;
    auto* bg = row->getComponent<InvenBGItem>();
    return wait_("background answer", kAnswerSeconds, [&] { return idle() && bg->use == 1; });
}

bool EconomyTour::wearBadge(std::int64_t badgeKey) {
    if (!openInventoryTab("inventory badges", 3)) return false;
    engine::GameObject* row = inventoryRow(3, badgeKey);
    // Unlike fish and backgrounds, wearing a badge goes through a confirmation before the answer
    // is awaited.
    if (!row || !tapObject("wear badge", row->find("useBtn")) || !confirm("confirm wearing")) return false;
    auto* badge = row->getComponent<InvenBadgeItem>();
    return wait_("badge worn", kAnswerSeconds, [&] { return idle() && badge->badgeEquip == 1; });
}

bool EconomyTour::placeAndDragProp(std::int64_t propKey, int layer, float dx, float dy) {
    if (!openInventoryTab("inventory props", 2)) return false;
    engine::GameObject* row = inventoryRow(2, propKey);
    if (!row) return false;
    auto* item = row->getComponent<InvenPropItem>();
    // Only layer 1 needs a tap; for layer 0 the row's current choice is left as it stands.
    if (layer == 1 && !tapObject("front layer", row->find("layer2"))) return false;
    if (!tapObject("place prop", row->find("useBtn"))) return false;
    // The inventory closes; 0.5 s later the prop's layer is in edit mode.
    engine::GameObject* prop = nullptr;
    // Three things must hold together: the prop exists under its layer's object by the name built
    // from key and propIdx, edit mode is on, and the inventory has gone from the screen.
    if (!wait_("prop placed", kAnswerSeconds, [&] {
            PropManager* pm = PropManager::instance;
            engine::GameObject* parent = pm ? pm->layerObject(static_cast<std::uint8_t>(layer)) : nullptr;
            prop = parent ? parent->findChild(PropItem::propName(propKey, item->propIdx)) : nullptr;
            return prop && pm->moveType && !ui_.shownPopup("InvenPopup");
        }))
        return false;
    const float startX = prop->transform().localPosition().x;
    // The drag is tried again until the driver accepts it, then the prop's x must differ from
    // startX. A purely vertical drag, such as dx 0 and dy 40, leaves x alone, so dx == 0 passes
    // without that test.
    if (!wait_("drag prop", kTapSeconds, [&] { return ui_.drag(*prop, dx, dy); }) ||
        !wait_("prop moved", kTapSeconds, [&] { return prop->transform().localPosition().x != startX || dx == 0; }))
        return false;
    // The edit button ends the edit mode; moveType going off while idle() holds is taken as the
    // positions being saved.
    return tapObject("complete", ui_.activeObject("EditBtn")) &&
           wait_("positions saved", kAnswerSeconds, [&] { return idle() && !PropManager::instance->moveType; });
}

bool EconomyTour::sell(int kind, std::int64_t key) {
    static const char* steps[] = {"inventory fish", "inventory backgrounds", "inventory props", "inventory badges"};
    if (!openInventoryTab(steps[kind], kind)) return false;
    engine::GameObject* row = inventoryRow(kind, key);
    if (!row || !tapObject("sell", row->find("sellBtn")) || !confirm("confirm sale")) return false;
    // The sale is judged by the row disappearing, not by the balance.
    return wait_("sale answer", kAnswerSeconds, [&] { return idle() && inventoryRow(kind, key) == nullptr; });
}

bool EconomyTour::sellRefusedWhileWorn(std::int64_t badgeKey) {
    if (!openInventoryTab("inventory badges", 3)) return false;
    engine::GameObject* row = inventoryRow(3, badgeKey);
    // The result rests on confirm() handling the box that follows the tap; the badge's row is not
    // looked at again.
    return row && tapObject("sell worn badge", row->find("sellBtn")) && confirm("refusal");
}

bool EconomyTour::closeInventory() {
    return closePopup("close inventory", "InvenPopup");
}

// ---------------------------------------------------------------- collection

bool EconomyTour::claimSuit(int suit) {
    static const char* tabs[] = {"box/suits/clover", "box/suits/space", "box/suits/heart", "box/suits/dia"};
    if (!openPopup("open cards", "CollectPopUp", "CollectBtn")) return false;
    auto* cards = ui_.shownPopup("CollectPopUp")->getComponent<CollectPopup>();
    // Tapped only when another suit is showing; suit indexes tabs and is compared with tapType, so
    // both must use the same order, 0 to 3.
    if (static_cast<int>(cards->tapType) != suit && !tapIn("suit", "CollectPopUp", tabs[suit])) return false;
    // The claim waits until the list of the showing suit has at least 13 entries.
    if (!wait_("cards held", kAnswerSeconds, [&] { return cards->listOf(cards->tapType)->size() >= 13; })) return false;
    // Taken before the tap; any change in the count, up or down, is read as the answer to the
    // claim.
    const int gifts = UserMenuData::giftSmsCount;
    return tapIn("claim", "CollectPopUp", "box/rewardBtn") &&
           wait_("claim answer", kAnswerSeconds, [&] { return UserMenuData::giftSmsCount != gifts; });
}

bool EconomyTour::viewCards() {
    if (!openPopup("open cards", "CollectPopUp", "CollectBtn")) return false;
    auto* cards = ui_.shownPopup("CollectPopUp")->getComponent<CollectPopup>();
    return wait_("cards shown", kAnswerSeconds, [&] {
        // Counted from zero on each check, and without a collectParent it stays 0. The match is
        // exact, so a layout with more or fewer active cards than kSuitSize keeps the wait going.
        int laid = 0;
        if (cards->collectParent)
            for (const auto& child : cards->collectParent->children())
                if (child->activeSelf()) ++laid;
        return laid == CollectPopup::kSuitSize;
    });
}

bool EconomyTour::closeCollection() { return closePopup("close cards", "CollectPopUp"); }
