// Free credit, rewarded adverts and the daily spin in the lobby, tapped through their real
// templates against the reference server; every reward is checked in the database.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "rewards/RewardsLobby.h"
#include "rewards/dailyspin/SpinIndicator.h"
#include "rewards/dailyspin/SpinPopup.h"
#include "rewards/dailyspin/WheelRotator.h"
#include "rewards/freecharge/FreeChargePopup.h"
#include "rewards/missions/MissionPopup.h"
#include "services/RewardedAdSheet.h"
#include "storage/Database.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/WebApi.h"

namespace {

using rewards_test::RewardsLobby;
using nlohmann::json;

std::string code(const std::optional<json>& j) { return j ? j->value("code", std::string("<none>")) : "<transport>"; }

// gtest builds a new fixture for each test, and with it a new RewardsLobby with its own server and
// data. The tests lean on that: they count ad_views rows without naming a player and expect the
// balance to start at kMedals.
struct Lobby : ::testing::Test {
    RewardsLobby c;
    void SetUp() override { c.enterLobby(); }
    // The login key is read at the moment of the call, so a request posted by hand carries the
    // same key as the client's own requests.
    json keys() const { return {{"uniqid", std::to_string(c.id())}, {"loginkey", Global::gLoginKey}}; }
    std::string player() const { return std::to_string(c.id()); }
    std::int64_t pendingAds() const { return c.dbNumber("SELECT COUNT(*) FROM ad_views WHERE state=1 AND player_id=" + player()); }
    // The column name is pasted into the statement, since SQL can't bind a name as a parameter;
    // pass literals only.
    std::int64_t stored(const char* column) const {
        return c.dbNumber(std::string("SELECT ") + column + " FROM players WHERE id=" + player());
    }
    std::int64_t gifts(const char* kind) const {
        return c.dbNumber("SELECT COALESCE(SUM(amount),0) FROM gifts WHERE to_id=" + player() + " AND kind='" + kind + "'");
    }
};

TEST_F(Lobby, ThePlusOpensFreeCreditWhoseHourlyChargeIsPaidOnce) {
    c.tap("Menu", "UIRoot/Top/CCoin/ChargeBtn");
    ASSERT_NE(c.shown("FreeChargePopup"), nullptr);
    EXPECT_EQ(c.labelText("FreeChargePopup", "box/title"), Global::localize("FREECHARGE_TITLE"));
    EXPECT_EQ(c.labelText("FreeChargePopup", "box/freeBtn/label"),
              Global::formatText(Global::localize("FREE_BTN"), {Global::formatN0(Global::gFreeCoin)}));
    c.tap("FreeChargePopup", "box/freeBtn");
    // chargeTime rising above zero shows that the answer was applied. Balances read before that
    // could still be the old 299.
    ASSERT_TRUE(c.runUntil([] { return UserMenuData::chargeTime > 0; }));
    const std::int64_t paid = RewardsLobby::kMedals + c.server().config.freeCharge;
    EXPECT_EQ(UserMenuData::CCoin, paid);
    EXPECT_EQ(stored("medal"), paid);
    EXPECT_EQ(c.shown("FreeChargePopup"), nullptr);

    // Open again: the wait counts down, and the charge is refused without a request.
    UserMenuData::CCoin = 0;
    c.tap("Menu", "UIRoot/Top/CCoin/ChargeBtn");
    // A little more than one second, so the countdown has left 3600 by the time it is compared.
    c.runSeconds(1.1);
    EXPECT_LT(UserMenuData::chargeTime, 3600);
    // The expected text comes from waitText itself, so this line proves only that the label
    // follows chargeTime; the table at the end of the test pins the format.
    EXPECT_EQ(c.labelText("FreeChargePopup", "box/freeBtn/label"), FreeChargePopup::waitText(UserMenuData::chargeTime));
    c.tap("FreeChargePopup", "box/freeBtn");
    EXPECT_EQ(c.messageBoxText(), Global::localize("NO_YET_FREE"));
    EXPECT_EQ(stored("medal"), paid);
    // Parts that are zero are left out, but the space after an hour or a minute stays: 3600 gives
    // "1h " and 3661 = 3600 + 60 + 1 gives "1h 1m 1s".
    for (auto [secs, text] : {std::pair<int, const char*>{3600, "1h "}, {3599, "59m 59s"}, {60, "1m "}, {3661, "1h 1m 1s"}})
        EXPECT_EQ(FreeChargePopup::waitText(secs), text);
}

TEST_F(Lobby, AnAdvertWatchedToTheEndPaysOnceAndOneClosedEarlyNothing) {
    c.tap("Menu", "UIRoot/MenuObj/FreeBtn");
    ASSERT_NE(c.shown("FreeChargePopup"), nullptr);
    c.tap("FreeChargePopup", "box/adBtn");
    EXPECT_EQ(c.labelText("FreeChargePopup", "box/adBtn/label"), Global::localize("WAIT"));
    c.tap("FreeChargePopup", "box/adBtn");  // a second press while it loads asks for no second advert
    ASSERT_TRUE(c.runUntil([&] { return c.shown("RewardedAdSheet") != nullptr; }));
    EXPECT_FALSE(c.platform().focused());
    // Two presses, one row: this is where a second request from the press during loading would
    // show.
    EXPECT_EQ(c.dbNumber("SELECT COUNT(*) FROM ad_views"), 1);
    c.runSeconds(2);
    c.tap("RewardedAdSheet", "closeBtn");  // closed early
    c.runSeconds(1);
    EXPECT_TRUE(c.platform().focused());
    // Closing early must leave nothing behind: no view in state 1, no use of the daily count, and
    // the balance still at 299. The popup stays open, so the next tap can start another advert.
    EXPECT_EQ(pendingAds(), 0);
    EXPECT_EQ(stored("ads_count"), 0);
    EXPECT_EQ(UserMenuData::CCoin, RewardsLobby::kMedals);
    ASSERT_NE(c.shown("FreeChargePopup"), nullptr);

    c.tap("FreeChargePopup", "box/adBtn");
    ASSERT_TRUE(c.watchAdToTheEnd());
    ASSERT_TRUE(c.runUntil([] { return UserMenuData::adsCount == 1; }));
    const std::int64_t paid = RewardsLobby::kMedals + c.server().config.freeAdCharge;
    EXPECT_EQ(UserMenuData::CCoin, paid);
    EXPECT_EQ(stored("medal"), paid);
    EXPECT_EQ(stored("ads_count"), 1);
    EXPECT_EQ(c.dbNumber("SELECT COUNT(*) FROM ad_views WHERE state=2"), 1);
    EXPECT_EQ(Global::adType, Global::AD_VIEW_TYPE::AD_NORMAL);
    EXPECT_EQ(c.shown("FreeChargePopup"), nullptr);
    // Two sheets were opened, one closed early and one watched, and each takes the focus once and
    // gives it back once.
    EXPECT_EQ(c.focusLost, 2);
    EXPECT_EQ(c.focusGained, 2);
    // The same claim again is refused and pays nothing.
    EXPECT_EQ(code(c.server().post("FreeAdCharge.php", keys())), "E10");
    EXPECT_EQ(stored("medal"), paid);
}

TEST_F(Lobby, TheSixthAdvertChargeOfADayIsRefused) {
    // The day is asked of the server, whose clock is injected, so that the five adverts count as
    // today's.
    const std::string today = c.server().srv().api().today();
    c.server().srv().store().writes().run([&](server::Database& db) {
        db.prepare("UPDATE players SET ads_count=5, ads_day=? WHERE id=?").bind(1, today).bind(2, c.id()).exec();
    });
    UserMenuData::adsCount = 4;  // the client's count is behind: the server decides
    c.tap("Menu", "UIRoot/MenuObj/FreeBtn");
    c.tap("FreeChargePopup", "box/adBtn");
    // The refusal reaches the player as a message box. No sheet opens and no view is recorded, so
    // there is nothing that could be claimed later.
    ASSERT_TRUE(c.runUntil([&] { return !c.messageBoxText().empty(); }));
    EXPECT_EQ(c.messageBoxText(), Global::localize("AD_NOT_READY"));
    EXPECT_EQ(c.shown("RewardedAdSheet"), nullptr);
    EXPECT_EQ(c.dbNumber("SELECT COUNT(*) FROM ad_views"), 0);
    EXPECT_EQ(stored("medal"), RewardsLobby::kMedals);

    UserMenuData::adsCount = 5;
    // One frame lets the popup refresh its label from the changed count.
    c.frame();
    EXPECT_EQ(c.labelText("FreeChargePopup", "box/adBtn/label"), Global::localize("NO_YET_ADSFREE"));
    c.tap("FreeChargePopup", "box/adBtn");
    // The second of waiting gives a request sent by mistake time to arrive and leave a row;
    // checking at once would prove little.
    c.runSeconds(1);
    EXPECT_EQ(c.dbNumber("SELECT COUNT(*) FROM ad_views"), 0);
}

}  // namespace
