/*
 * Buys coin packs and enters giveaways by tapping through the shop and giveaway popups. Both
 * actions open their popup from the lobby, act on one row and then wait for the client's state to
 * show that the answer came; the popups stay open until closeShop() or closeGiveaway().
 */
#include "app/bot/StoreTour.h"

#include "app/bot/UiDriver.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "rewards/purchase/IAPManager.h"

bool StoreTour::buyPack(std::size_t idx) {
    if (!openPopup("open shop", "ShopPopup", "ShopBtn") || !tapIn("shop coin packs", "ShopPopup", "box/tabs/creditTab"))
        return false;
    engine::GameObject* row = nullptr;
    // The rows may appear some frames after the tab is tapped. `idx` counts from 0, so pack 2
    // needs at least three children before its row is taken.
    if (!wait_("coin pack row", kTapSeconds, [&] {
            engine::GameObject* grid = ui_.inPopup("ShopPopup", "box/inappPn/list/content/rows");
            if (!grid || grid->children().size() <= idx) return false;
            row = grid->children()[idx].get();
            return true;
        }))
        return false;
    IAPManager* store = IAPManager::instance;
    // True means the purchase has ended, not that it succeeded: the last wait only checks that the
    // store is no longer purchasing and LoadingPopup is gone.
    return tapObject("buy coin pack", row->find("buyBtn")) &&
           wait_("purchase sheet", kTapSeconds, [&] { return ui_.shownPopup("StorePurchaseSheet") != nullptr; }) &&
           tapIn("confirm on the sheet", "StorePurchaseSheet", "box/buyBtn") &&
           wait_("purchase answer", kAnswerSeconds,
                 [&] { return store && !store->purchasing() && !ui_.shownPopup("LoadingPopup"); });
}

bool StoreTour::closeShop() { return closePopup("close shop", "ShopPopup"); }

bool StoreTour::enterGiveaway(std::size_t prize, int entries, bool& refused) {
    refused = false;
    // Prizes count from 0 but the rows from 1: prize 0 uses "box/Give/row1/count" and its
    // applyBtn.
    const std::string row = "box/Give/row" + std::to_string(prize + 1);
    if (!openPopup("open giveaway", "GivewayPopUp", "GivewayBtn")) return false;
    engine::GameObject* count = ui_.inPopup("GivewayPopUp", row + "/count");
    if (auto* field = count ? count->getComponent<engine::InputField>() : nullptr) field->setText("");
    // Taken before the apply tap, because a changed balance is what marks an accepted entry below.
    const std::int64_t before = UserMenuData::GCoin;
    if (!count || !wait_("type entries", kTapSeconds, [&] { return ui_.type(*count, std::to_string(entries)); }) ||
        !tapIn("apply", "GivewayPopUp", row + "/applyBtn"))
        return false;
    return wait_("giveaway answer", kAnswerSeconds, [&] {
        // A refusal leaves the balance alone, so it is recognised by the box's localized text and
        // ends the wait once OK was tapped.
        if (ui_.messageBoxText() == Global::localize("EMPTY_GIFT")) {
            refused = true;
            engine::GameObject* ok = ui_.messageBoxOk();
            return ok && ui_.tap(*ok);
        }
        return !ui_.shownPopup("LoadingPopup") && UserMenuData::GCoin != before;
    });
}

bool StoreTour::closeGiveaway() { return closePopup("close giveaway", "GivewayPopUp"); }
