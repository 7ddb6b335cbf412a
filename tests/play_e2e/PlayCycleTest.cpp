// The play scene against the reference server: auto-played spin cycles end with the
// client's counters equal to the stored balances, and the input path (taps on the field,
// the choice box after a win) settles the same way.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "net/GameRecv.h"
#include "net/SocketGameClient.h"
#include "play/DropperManager.h"
#include "play/Game.h"
#include "play/WheelPnnel.h"
#include "play_e2e/PlayClient.h"

namespace {

using play_e2e::PlayClient;

std::size_t medalsInFlight() {
    DropperManager* d = DropperManager::instance;
    return d ? d->gameObject().children().size() : 0;
}

// Nothing owed in either direction: no medal falling, no spin running or asked for.
bool machineIdle() {
    WheelPnnel* w = WheelPnnel::instance;
    return w && !w->nowSpinWheel && !SocketGameClient::sendWaitTime && medalsInFlight() == 0;
}

// Runs until a moment when nothing is owed in either direction: the dropper stopped at
// least `drain` seconds ago, no medal falls, no spin runs or is asked for and no answer
// waits in the queue. The wheel may start its next spin on the following frame; the
// counters are compared before that.
bool settle(PlayClient& c, double drain, double maxSeconds) {
    const double from = c.now() + drain;
    if (!c.runUntil([&] { return c.now() >= from && machineIdle() && GameRecv::g_recvData.empty(); }, maxSeconds))
        return false;
    // The last medal's belt answer may still be on its way when the field is empty: give the
    // counters a moment to reach what the server stored (the comparison then tells).
    c.runUntil(
        [&] {
            auto p = c.stored();
            return machineIdle() && p && p->medal == UserMenuData::CCoin && p->gift == UserMenuData::GCoin &&
                   p->spin == UserMenuData::spinCount;
        },
        5);
    return true;
}

// Simulated seconds within which every medal has reached its belt (see the taps test).
constexpr double kMedalLandingSeconds = 180;

void expectCountersMatchStore(PlayClient& c) {
    auto p = c.stored();
    ASSERT_TRUE(p);
    EXPECT_EQ(UserMenuData::CCoin, p->medal);
    EXPECT_EQ(UserMenuData::spinCount, p->spin);
    EXPECT_EQ(UserMenuData::GCoin, p->gift);
    auto owed = c.server().srv().store().pending(c.playerId());
    EXPECT_EQ(owed.dropBelt, -1) << "a belt prize was never settled";
    EXPECT_EQ(owed.win, 0) << "a win was never taken";
}

// Spin cycles of the long run: BRINEWICK_E2E_CYCLES (200 for the full run: about 1900
// simulated seconds, a few minutes of wall time), else 50 to stay inside the test time-out.
int cyclesToRun() {
    const char* v = std::getenv("BRINEWICK_E2E_CYCLES");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 50;
}

TEST(PlayEndToEnd, AutoPlayedCyclesEndWithTheStoredBalances) {
    const int target = cyclesToRun();
    // Spin credit for the cycles up front (the belts add more); the dropper auto-plays
    // beside the wheel the whole time.
    play_e2e::Options o;
    o.spin = target * DropperManager::stake(COIN_DROP_TYPE::DROP_100);
    PlayClient c(o);
    ASSERT_TRUE(c.enter());
    DropperManager* dropper = DropperManager::instance;
    WheelPnnel* wheel = WheelPnnel::instance;
    ASSERT_TRUE(dropper && wheel && Game::instance);
    const std::int64_t startMedals = UserMenuData::CCoin;
    dropper->startAutoPlay();

    int cycles = 0, choiceBoxes = 0, reconnects = 0;
    bool wasSpinning = false;
    const bool done = c.runUntil(
        [&] {
            // The wheel's auto play turns itself off whenever the credit runs short; a
            // player would press it again once the belts have paid.
            if (!wheel->autoPlay && UserMenuData::spinCount >= WheelPnnel::spinCost(UserMenuData::coinDropType))
                wheel->startAutoPlay();
            if (wasSpinning && !wheel->nowSpinWheel) ++cycles;
            wasSpinning = wheel->nowSpinWheel;
            if (c.shownPopup("W_UPChoiceMssBox")) ++choiceBoxes;
            if (Game::instance && Game::instance->isReconnecting()) ++reconnects;
            return cycles >= target;
        },
        40.0 * target);
    ASSERT_TRUE(done) << "only " << cycles << " cycles in " << c.now() << " s";
    EXPECT_EQ(choiceBoxes, 0) << "auto play stopped at the choice box";
    EXPECT_EQ(reconnects, 0);

    std::printf("[ e2e ] %d cycles after %.0f simulated s\n", cycles, c.now());
    dropper->stopAutoPlay();
    ASSERT_TRUE(settle(c, 3.0, 300)) << "the machine did not come to rest: spinning " << wheel->nowSpinWheel
                                      << ", spin asked " << SocketGameClient::sendWaitTime << ", medals falling "
                                      << medalsInFlight() << ", spin credit " << UserMenuData::spinCount;
    EXPECT_EQ(c.quits, 0);
    EXPECT_LT(UserMenuData::CCoin, startMedals);
    expectCountersMatchStore(c);
    std::printf("[ e2e ] %d cycles in %.0f simulated s; medals %lld, spin %lld, gift %lld\n", cycles, c.now(),
                static_cast<long long>(UserMenuData::CCoin), static_cast<long long>(UserMenuData::spinCount),
                static_cast<long long>(UserMenuData::GCoin));
}

TEST(PlayEndToEnd, TapsDropMedalsAndAWinIsTakenThroughTheChoiceBox) {
    play_e2e::Options o;
    o.spin = 200'000;  // the wheel spins on its own credit; the choice stays with the player
    PlayClient c(o);
    ASSERT_TRUE(c.enter());
    engine::GameObject* field = c.eng().scenes().findDeep("PlayField");
    ASSERT_NE(field, nullptr);
    WheelPnnel* wheel = WheelPnnel::instance;
    ASSERT_NE(wheel, nullptr);
    EXPECT_FALSE(wheel->autoPlay);

    // Three taps, each after the touch guard: three stakes taken, three medals landed.
    const std::int64_t medals0 = UserMenuData::CCoin;
    const std::int64_t threeStakes = 3 * DropperManager::stake(UserMenuData::coinDropType);
    for (int i = 0; i < 3; ++i) {
        c.tap(*field);
        c.runSeconds(DropperManager::kTouchGuardSeconds + 0.5);
    }
    // All three drops granted first, so an empty field means landed, not not yet dropped.
    EXPECT_TRUE(c.runUntil([&] { return UserMenuData::CCoin == medals0 - threeStakes; }, 10));
    // A medal on the bottom row bounces until its own belt passes under it: most land within
    // 15 s, about one in a hundred takes over 30 s and the wait falls off by half every 5 s.
    EXPECT_TRUE(c.runUntil([] { return medalsInFlight() == 0; }, kMedalLandingSeconds))
        << medalsInFlight() << " medals still falling after " << kMedalLandingSeconds << " s";
    EXPECT_EQ(UserMenuData::CCoin, medals0 - threeStakes);
    auto afterTaps = c.stored();
    ASSERT_TRUE(afterTaps);
    EXPECT_EQ(UserMenuData::CCoin, afterTaps->medal);

    // Spins run until one wins; its choice box takes the win.
    ASSERT_TRUE(c.runUntil([&] { return c.shownPopup("W_UPChoiceMssBox") != nullptr; }, 3000))
        << "no win in the spins";
    const std::int64_t gift0 = UserMenuData::GCoin;
    const std::int64_t owed = c.server().srv().store().pending(c.playerId()).win;
    ASSERT_GT(owed, 0);
    engine::GameObject* box = c.shownPopup("W_UPChoiceMssBox");
    engine::GameObject* takeBtn = box->find("box/cancelBtn");
    ASSERT_NE(takeBtn, nullptr);
    c.frame();
    c.tap(*takeBtn);
    ASSERT_TRUE(c.runUntil([&] { return UserMenuData::GCoin >= gift0 + owed; }, 30)) << "the take was not answered";
    c.runSeconds(1);  // belt prizes of the tapped medals may still be on their way
    c.countersReachStore();
    EXPECT_EQ(c.stored()->gift, UserMenuData::GCoin);
    EXPECT_EQ(c.shownPopup("W_UPChoiceMssBox"), nullptr);
    EXPECT_EQ(c.quits, 0);
}

}  // namespace
