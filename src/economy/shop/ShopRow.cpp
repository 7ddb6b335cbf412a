/*
 * Runs the buying steps shared by the shop's rows. A tap goes through clickBuy(), which checks
 * price() against the balance and asks; OK calls the row's own buy(), which for server goods ends
 * in purchase(). Only an S0 answer changes the balances.
 */
#include "economy/shop/ShopRow.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "economy/EconomyUi.h"
#include "engine/scene/CloneMap.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"

void ShopRow::awake() { registerHandler("clickBuy", [this] { clickBuy(); }); }

void ShopRow::onEnable() { EconomyUi::setText(buyBtnLabel, Global::localize("SHOP_BUY")); }

void ShopRow::remapRow(const engine::CloneMap& map) { map.fix(buyBtnLabel); }

void ShopRow::clickBuy() {
    PopupManager::playButtonSound();
    const std::optional<std::int64_t> cost = price();
    if (!cost) return;
    // A balance equal to the price is enough: 100 against 100 goes on to the question, 99 gets the
    // notice.
    if (UserMenuData::GCoin < *cost) {
        LobbyDialogs::box("EMPTY_GIFT", "OK");
        return;
    }
    LobbyDialogs::textBox(Global::formatText(Global::localize("SHOP_BUY_Q"), {itemName()}), "OK", "CANCEL", [this] { buy(); });
}

void ShopRow::purchase(const char* endpoint, const char* keyName, int code, bool answersCredit, bool badge) {
    nlohmann::json keys = EconomyUi::signedInKeys();
    keys[keyName] = std::to_string(code);
    // The name is copied before the request starts, so the answer's handler needs nothing from the
    // row.
    const std::string name = itemName();
    startRoutine(EconomyUi::request(
        endpoint, std::move(keys),
        [answersCredit, badge, name](const std::string& result, const nlohmann::json& answer) {
            if (result != "S0") return;
            if (answersCredit)
                if (auto v = AnswerValues::int64Of(answer, "ccoin")) UserMenuData::CCoin = *v;
            // The answer's balance replaces the old one, and must do so before the display and the
            // leaderboard read it.
            if (auto v = AnswerValues::int64Of(answer, "gift")) UserMenuData::GCoin = *v;
            EconomyUi::showBalances();
            if (badge) GooglePlayManager::addLeaderBoard(UserMenuData::GCoin, false);
            Global::alramMessage(Global::formatText(Global::localize("SHOP_BUY_OK"), {name}));
            if (badge) GooglePlayManager::addAchievement(static_cast<int>(GooglePlayManager::ACHIEV::ACHIEV_BUY_BADGE), 100);
        },
        true));
}
