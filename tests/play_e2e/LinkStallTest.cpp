// A client that stops running for longer than the server's silence limit, at each moment of
// a spin cycle, as a phone does when the system holds the app: the server closes the link,
// the client reconnects, and the wheel comes back to play with the stored balances.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/UserMenuData.h"
#include "engine/scene/GameObject.h"
#include "net/GameRecv.h"
#include "net/SocketGameClient.h"
#include "play/Game.h"
#include "play/RichForm.h"
#include "play/WheelPnnel.h"
#include "play_e2e/PlayClient.h"

namespace {

using play_e2e::PlayClient;

constexpr int kSilenceLimitMs = 300;

bool wheelAtRest() {
    const WheelPnnel* w = WheelPnnel::instance;
    const RichForm* r = RichForm::instance;
    return w && !w->nowSpinWheel && !SocketGameClient::sendWaitTime &&
           (!r || r->richData.richSpinType == Global::RICH_STATUS::RICH_STOP);
}

// A moment of the cycle; `autoPlay` off leaves the win to the player's choice box.
struct Moment {
    const char* name;
    bool autoPlay;
    std::function<bool(PlayClient&, const WheelPnnel&)> reached;
};

bool richIn(Global::RICH_STATUS state) {
    const RichForm* r = RichForm::instance;
    return r && r->richData.richSpinType == state;
}

const Moment kMoments[] = {
    {"spin asked", true, [](PlayClient&, const WheelPnnel&) { return SocketGameClient::sendWaitTime.load(); }},
    {"reels turning", true, [](PlayClient&, const WheelPnnel& w) { return w.nowSpinWheel && w.sFinishCnt < 4; }},
    {"win presented", true,
     [](PlayClient&, const WheelPnnel& w) { return w.presenting() && w.wheelResult.resultScore >= 1; }},
    {"take asked", true,
     [](PlayClient&, const WheelPnnel& w) {
         return w.nowSpinWheel && w.sFinishCnt >= 4 && !w.presenting() && w.wheelResult.resultScore >= 1;
     }},
    {"choice box open", false, [](PlayClient& c, const WheelPnnel&) { return c.shownPopup("W_UPChoiceMssBox") != nullptr; }},
    {"gamble open", false,
     [](PlayClient& c, const WheelPnnel&) {
         // The player picks the gamble at the choice box.
         if (engine::GameObject* box = c.shownPopup("W_UPChoiceMssBox")) c.tap(*box->find("box/okBtn"));
         return c.shownPopup("WUPPopup") != nullptr;
     }},
    {"bonus running", true, [](PlayClient&, const WheelPnnel&) { return richIn(Global::RICH_STATUS::RICH_ING); }},
    {"bonus card open", true,
     [](PlayClient&, const WheelPnnel&) {
         const RichForm* r = RichForm::instance;
         return r && r->cardRewardSpr && r->cardRewardSpr->activeSelf() && !r->richAniCheck &&
                richIn(Global::RICH_STATUS::RICH_NORMAL);
     }},
    {"bonus card waiting for the tap", false,
     [](PlayClient& c, const WheelPnnel&) {
         // Wins are taken at the choice box, so the cycles run on to a bonus.
         if (engine::GameObject* box = c.shownPopup("W_UPChoiceMssBox")) c.tap(*box->find("box/cancelBtn"));
         return RichForm::instance && RichForm::instance->cardWaiting();
     }},
};

TEST(LinkStall, TheWheelPlaysOnWithTheStoredBalancesAfterTheServerClosedASilentLink) {
    for (const Moment& m : kMoments) {
        SCOPED_TRACE(m.name);
        play_e2e::Options o;
        o.spin = 400'000;
        o.serverSilenceMs = kSilenceLimitMs;
        PlayClient c(o);
        ASSERT_TRUE(c.enter());
        WheelPnnel* wheel = WheelPnnel::instance;
        ASSERT_NE(wheel, nullptr);
        if (m.autoPlay) wheel->startAutoPlay();
        ASSERT_TRUE(c.runUntil([&] { return m.reached(c, *wheel); }, 4000)) << "never reached";

        // The process stands still: no frame, no answer to the server's pings.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kSilenceLimitMs));

        // Back in the game the player plays on with auto play.
        wheel->startAutoPlay();
        int cycles = 0, reconnects = 0;
        bool spinning = wheel->nowSpinWheel, wasReconnecting = false;
        const bool playedOn = c.runUntil(
            [&] {
                if (spinning && !wheel->nowSpinWheel) ++cycles;
                spinning = wheel->nowSpinWheel;
                const bool now = Game::instance && Game::instance->isReconnecting();
                if (now && !wasReconnecting) ++reconnects;
                wasReconnecting = now;
                return cycles >= 3;
            },
            300);
        EXPECT_TRUE(playedOn) << "cycles " << cycles << " spinning " << wheel->nowSpinWheel << " asked "
                              << SocketGameClient::sendWaitTime << " presenting " << wheel->presenting() << " reels "
                              << wheel->sFinishCnt << " score " << wheel->wheelResult.resultScore << " reconnects "
                              << reconnects;
        // On a loaded machine the new link may go silent too; each close reconnects the same way.
        EXPECT_GE(reconnects, 1);
        wheel->holdCycles = true;  // the cycle under way ends, none follows
        EXPECT_TRUE(c.runUntil([&] { return wheelAtRest() && GameRecv::g_recvData.empty(); }, 120));
        EXPECT_TRUE(c.countersReachStore()) << "shown " << UserMenuData::CCoin << "/" << UserMenuData::spinCount << "/"
                                            << UserMenuData::GCoin << " stored " << c.stored()->medal << "/"
                                            << c.stored()->spin << "/" << c.stored()->gift;
        EXPECT_EQ(c.server().srv().store().pending(c.playerId()).win, 0) << "a win was never settled";
        EXPECT_EQ(c.quits, 0);
    }
}

}  // namespace
