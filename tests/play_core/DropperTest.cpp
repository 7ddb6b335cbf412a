// The dropper's stake table, medal names, touch guard and auto play.
#include "PlayFixture.h"

#include "engine/ui/Toggle.h"

// Checks the two static lookups without a scene. Known types map to their stake, and an unlisted
// one such as 9 falls back to 100. Medal names join a belt label and the amount: type 3 gives
// "Belt10", 0 gives "BeltX", and an unlisted type such as 7 appears as its number.
TEST(DropperRules, StakeByMachineAndMedalNames) {
    EXPECT_EQ(DropperManager::stake(COIN_DROP_TYPE::DROP_100), 100);
    EXPECT_EQ(DropperManager::stake(COIN_DROP_TYPE::DROP_500), 500);
    EXPECT_EQ(DropperManager::stake(COIN_DROP_TYPE::DROP_1000), 1000);
    EXPECT_EQ(DropperManager::stake(COIN_DROP_TYPE::DROP_10000), 10000);
    EXPECT_EQ(DropperManager::stake(static_cast<COIN_DROP_TYPE>(9)), 100);
    EXPECT_EQ(DropperManager::medalName(3, 50), "Medal;Belt10;50");
    EXPECT_EQ(DropperManager::medalName(0, 1200), "Medal;BeltX;1200");
    EXPECT_EQ(DropperManager::medalName(7, 5), "Medal;7;5");
}

namespace {

// Reads until no request arrives for 100 ms and discards the other types, so it empties the
// connection: a second call counts only what was sent since the first.
int countRequests(LoopbackServer& server, std::int32_t type) {
    int n = 0;
    while (auto m = server.readRequest(std::chrono::milliseconds(100)))
        if (GameMessages::peekType(*m) == type) ++n;
    return n;
}

}  // namespace

TEST_F(PlayScene, ShortOfMedalsOffersTheShopAndTheGuardSilencesTheNextTouch) {
    UserMenuData::coinDropType = COIN_DROP_TYPE::DROP_500;
    // One medal below the stake of 500, the closest case that must still be refused.
    UserMenuData::CCoin = 499;
    auto& dropper = *DropperManager::instance;
    dropper.clickScreenTouch();
    EXPECT_EQ(messageBoxText(), "INGAME_CHARGE_OPEN");
    // Closed by hand, so that an empty text after the second touch means the guard swallowed it.
    PopupManager::instance()->hidePopup("MessageBox");
    seconds(1.0);
    dropper.clickScreenTouch();
    EXPECT_TRUE(messageBoxText().empty());
    EXPECT_EQ(countRequests(*server, GameMessages::MEDAL_DROP_START), 0);
}

// Touches fall at 0, 1.0 and 3.1 seconds. The second is ignored and must not restart the guard, or
// the third, only 2.1 seconds after it, would be lost too.
TEST_F(PlayScene, ManualTouchesAreOnePerThreeSeconds) {
    auto& dropper = *DropperManager::instance;
    dropper.clickScreenTouch();
    seconds(1.0);
    dropper.clickScreenTouch();
    seconds(2.1);
    dropper.clickScreenTouch();
    EXPECT_EQ(countRequests(*server, GameMessages::MEDAL_DROP_START), 2);
}

TEST_F(PlayScene, AutoPlayDropsEveryThreeAndAHalfSecondsUntilStopped) {
    auto& dropper = *DropperManager::instance;
    game().clickCoinAutoPlay();
    EXPECT_TRUE(dropper.autoPlay);
    // Ticks fall at 3.5 and 7.0 seconds: none by 3.4, one by 3.6, one more by 7.1. Stopping at 8.1
    // cancels the tick due at 10.5, which the last four seconds would have reached.
    seconds(3.4);
    EXPECT_EQ(countRequests(*server, GameMessages::MEDAL_DROP_START), 0);
    seconds(0.2);
    EXPECT_EQ(countRequests(*server, GameMessages::MEDAL_DROP_START), 1);
    seconds(3.5);
    EXPECT_EQ(countRequests(*server, GameMessages::MEDAL_DROP_START), 1);
    seconds(1.0);
    game().clickCoinAutoPlay();  // stops between two ticks
    EXPECT_FALSE(dropper.autoPlay);
    seconds(4.0);
    EXPECT_EQ(countRequests(*server, GameMessages::MEDAL_DROP_START), 0);
}

TEST_F(PlayScene, AutoPlayStopsAndResetsItsToggleWhenMedalsRunOut) {
    auto& dropper = *DropperManager::instance;
    dropper.startAutoPlay();
    // Lowered after auto play has started, so the shortage is found by the tick at 3.5 seconds. 50
    // is below even the smallest stake, 100.
    UserMenuData::CCoin = 50;
    seconds(3.6);
    EXPECT_FALSE(dropper.autoPlay);
    EXPECT_EQ(messageBoxText(), "INGAME_CHARGE_OPEN");
    ASSERT_NE(dropper.autoToggle, nullptr);
    EXPECT_FALSE(dropper.autoToggle->isOn());
    EXPECT_EQ(countRequests(*server, GameMessages::MEDAL_DROP_START), 0);
}

TEST_F(PlayScene, MoreThanThreeMedalsInFlightSkipTouchesAndTicks) {
    auto& dropper = *DropperManager::instance;
    // Four medals is the first count above the limit of three.
    for (int i = 0; i < 4; ++i) dropper.coinDropStart(3, 50);
    EXPECT_EQ(dropper.gameObject().child(0)->name(), "Medal;Belt10;50");
    dropper.clickScreenTouch();
    EXPECT_EQ(countRequests(*server, GameMessages::MEDAL_DROP_START), 0);
    EXPECT_FLOAT_EQ(dropper.dropTime, 0.f) << "a skipped touch does not arm the guard";
}
