/*
 * Works out a fish's growth from two server dates and shows its class, days and sale value.
 * setFishItem() passes buyDate and todayDate through daysBetween() and levelAfter() when the fish
 * is in the aquarium, and shows starting values when it is not. Using and selling send fishKey and
 * wait for "S0" before the lobby aquarium, the balances or the row change. The growth shown never
 * uses the device clock.
 */
#include "economy/inventory/InvenFishItem.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "economy/EconomyUi.h"
#include "economy/aquarium/LobbyFishManager.h"
#include "economy/inventory/InvenPopup.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(int y, int m, int d) {
    // The year is counted from 1 March, which puts the leap day last and lets one formula give the
    // day of the year. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// Reads the date and as much of the time as is there: "2024-03-01" alone counts as midnight. With
// fewer than three numbers, or a month or day out of range, it returns false and leaves out
// unchanged.
bool secondsOf(const std::string& text, std::int64_t& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    if (n < 3 || mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    out = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
    return true;
}

}  // namespace

std::int64_t InvenFishItem::daysBetween(const std::string& from, const std::string& to) {
    std::int64_t a = 0, b = 0;
    // An end before the start also gives 0, so the result is never negative. The count is of full
    // 24-hour spans, not calendar dates: from "2024-02-28 23:00:00" to "2024-03-01 22:00:00" is 1
    // day.
    if (!secondsOf(from, a) || !secondsOf(to, b) || b < a) return 0;
    return (b - a) / 86400;
}

int InvenFishItem::levelAfter(const ItemFishData& rec, std::int64_t days) {
    // Keeps the division below from meeting a zero or negative step length.
    if (rec.upgradeTime <= 0) return 0;
    // With upgradeTime 3 and upgradeMax 5, 7 days give level 2 and 100 days give 33, cut to 5. The
    // cut is made in 64 bits, before the cast to int. A negative upgradeMax counts as 0.
    return static_cast<int>(std::min<std::int64_t>(days / rec.upgradeTime, std::max(0, rec.upgradeMax)));
}

std::string InvenFishItem::saleText(const ItemFishData& rec, std::int64_t value) {
    return Global::formatText(rec.sellType != 0 ? "ⓖ {0:N0}" : "ⓒ {0:N0}", {value});
}

void InvenFishItem::awake() {
    registerHandler("clickUse", [this] { clickUse(); });
    registerHandler("clickSell", [this] { clickSell(); });
}

void InvenFishItem::onEnable() {
    EconomyUi::setText(sellBtnLabel, Global::localize("INVEN_BADGE_SELL"));
    EconomyUi::setText(useBtnLabel, Global::localize("INVEN_USE"));
}

void InvenFishItem::remap(const engine::CloneMap& map) {
    map.fix(fishImg);
    for (engine::Label** l : {&classLabel, &daysLabel, &limitLabel, &sellcoinLabel, &useBtnLabel, &sellBtnLabel}) map.fix(*l);
}

void InvenFishItem::setFishItem() {
    const ItemFishData* rec = Global::gItemFishData.find(fishIdx);
    if (!rec) return;
    EconomyUi::loadPicture(fishImg, rec->fileName, gameObject().lifetime());
    if (use == 1) {
        const std::int64_t d = daysBetween(buyDate, todayDate);
        const int level = levelAfter(*rec, d);
        // Levels count from 0 but classes are shown from 1. At level 2 with upgradeMax 5 and
        // upgradeCoin 100, the row shows 3 steps left, class 3 and a value of 300.
        EconomyUi::setText(limitLabel, std::to_string(rec->upgradeMax - level));
        EconomyUi::setText(classLabel, Global::formatText("{0}:{1}", {Global::localize("FISH_CLASS"), level + 1}));
        EconomyUi::setText(daysLabel, Global::formatText("{0}:{1}", {Global::localize("FISH_RAISE_DAY"), d}));
        EconomyUi::setText(sellcoinLabel, saleText(*rec, rec->upgradeCoin * static_cast<std::int64_t>(level + 1)));
        EconomyUi::showButton(useBtnLabel, false);
    } else {
        // A fish not yet in the aquarium has no growth to work out, so class 1, day 1 and a single
        // upgradeCoin are shown without reading the dates.
        EconomyUi::setText(classLabel, Global::formatText("{0}:1", {Global::localize("FISH_CLASS")}));
        EconomyUi::setText(daysLabel, Global::formatText("{0}:1", {Global::localize("FISH_RAISE_DAY")}));
        EconomyUi::setText(sellcoinLabel, saleText(*rec, rec->upgradeCoin));
        EconomyUi::setText(limitLabel, std::to_string(rec->upgradeMax));
        EconomyUi::showButton(useBtnLabel, true);
    }
}

void InvenFishItem::clickUse() {
    PopupManager::playButtonSound();
    LobbyFishManager* aquarium = LobbyFishManager::instance;
    // With 15 fish the request goes out and this one becomes the sixteenth; with 16 it stops here.
    // When no aquarium exists the count is skipped and the server's answer alone decides.
    if (aquarium && aquarium->getCountFish() >= kAquariumLimit) {
        LobbyDialogs::box("FISH_NO_RAISE", "OK");
        return;
    }
    nlohmann::json keys = EconomyUi::signedInKeys();
    keys["fishkey"] = std::to_string(fishKey);
    startRoutine(EconomyUi::request(WebManager::WEB_API_USE_FISH, std::move(keys),
                                    [this](const std::string& code, const nlohmann::json&) {
                                        if (code != "S0") return;
                                        use = 1;
                                        EconomyUi::showButton(useBtnLabel, false);
                                        // The aquarium is given fishIdx, the kind of fish, while
                                        // the server was sent fishKey, the owned one.
                                        if (LobbyFishManager::instance) LobbyFishManager::instance->addFish(fishIdx);
                                    },
                                    true));
}

void InvenFishItem::clickSell() {
    PopupManager::playButtonSound();
    // The question repeats the label's text, so the amount and coin sign match what the row shows.
    const std::string price = sellcoinLabel ? sellcoinLabel->text : std::string();
    LobbyDialogs::textBox(Global::formatText(Global::localize("SELL_FISH_QUESTION"), {Global::localize("SHOP_TAP_FISH"), price}),
                      "OK", "CANCEL", [this] { sellFishItem(); });
}

void InvenFishItem::sellFishItem() {
    nlohmann::json keys = EconomyUi::signedInKeys();
    keys["fishkey"] = std::to_string(fishKey);
    startRoutine(EconomyUi::request(WebManager::WEB_API_SELL_FISH, std::move(keys),
                                    [this](const std::string& code, const nlohmann::json& answer) {
                                        if (code != "S0") return;
                                        // A fish may sell for either coin, so both balances are
                                        // looked for; one missing from the answer keeps its old
                                        // value.
                                        if (auto v = AnswerValues::int64Of(answer, "credit")) UserMenuData::CCoin = *v;
                                        if (auto v = AnswerValues::int64Of(answer, "gift")) UserMenuData::GCoin = *v;
                                        EconomyUi::showBalances();
                                        GooglePlayManager::addLeaderBoard(UserMenuData::CCoin, true);
                                        GooglePlayManager::addLeaderBoard(UserMenuData::GCoin, false);
                                        // Only a fish that was in use has a swimmer to take out.
                                        // This needs use and fishIdx, so it comes before the row
                                        // is removed.
                                        if (use == 1 && LobbyFishManager::instance) LobbyFishManager::instance->removeFish(fishIdx);
                                        // The row goes now, and its request with it: the box first.
                                        LobbyDialogs::hideLoading();
                                        if (auto* popup = gameObject().getComponentInParent<InvenPopup>())
                                            popup->removeRow(gameObject(), InvenPopup::Tab::FISH);
                                    },
                                    true));
}
