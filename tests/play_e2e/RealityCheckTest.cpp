// The reality check against the reference server: at the chosen interval play pauses (auto
// play off, the wheel's cycle finished and no other started) and the dialog's figures are the
// session's own totals, which match what the server stored.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Label.h"
#include "net/SocketGameClient.h"
#include "play/DropperManager.h"
#include "play/Game.h"
#include "play/RealityCheck.h"
#include "play/RichForm.h"
#include "play/WheelPnnel.h"
#include "play_e2e/PlayClient.h"

namespace {

using play_e2e::PlayClient;

std::string boxText(PlayClient& c) {
    engine::GameObject* box = c.shownPopup("MessageBox");
    engine::GameObject* text = box ? box->find("box/mssText") : nullptr;
    auto* label = text ? text->getComponent<engine::Label>() : nullptr;
    return label ? label->text : "";
}

// What a player does to end a cycle with auto play off: takes the win at the choice box and
// opens a waiting bonus card by tapping it (the card waits for the tap, auto play or not).
void endTheCycleByHand(PlayClient& c, double& cardTapped) {
    if (engine::GameObject* choice = c.shownPopup("W_UPChoiceMssBox")) c.tap(*choice->find("box/cancelBtn"));
    RichForm* rich = RichForm::instance;
    if (rich && rich->cardWaiting() && c.now() - cardTapped > 1) {
        c.tap(rich->cardRewardAni->gameObject());
        cardTapped = c.now();
    }
}

TEST(RealityCheck, PausesPlayAtTheIntervalWithTheSessionsTotals) {
    play_e2e::Options o;
    o.spin = 400'000;
    o.gift = 1'000;
    o.dt = 1.0 / 20.0;
    PlayClient c(o);
    engine::Platform::of(c.eng())->settings().setInt(RealityCheck::kSettingKey, 15);
    ASSERT_TRUE(c.enter());
    DropperManager* dropper = DropperManager::instance;
    WheelPnnel* wheel = WheelPnnel::instance;
    RealityCheck* check = RealityCheck::instance;
    RichForm* rich = RichForm::instance;
    ASSERT_TRUE(dropper && wheel && check && rich);
    auto state = [&] {
        std::ostringstream s;
        s << "played " << check->playedSeconds() << " pausing " << check->pausing() << " spinning "
          << wheel->nowSpinWheel << " asked " << SocketGameClient::sendWaitTime << " bonus "
          << static_cast<int>(rich->richData.richSpinType) << " card waiting " << rich->cardWaiting() << " choice "
          << (c.shownPopup("W_UPChoiceMssBox") != nullptr) << " gamble " << (c.shownPopup("WUPPopup") != nullptr)
          << " auto " << wheel->autoPlay << " spins " << UserMenuData::spinCount << " reconnecting "
          << (Game::instance && Game::instance->isReconnecting());
        return s.str();
    };
    const std::int64_t medals0 = UserMenuData::CCoin, gift0 = UserMenuData::GCoin;
    dropper->startAutoPlay();
    wheel->startAutoPlay();

    ASSERT_TRUE(c.runUntil([&] { return c.shownPopup("MessageBox") != nullptr; }, 17 * 60)) << "no dialog: " << state();
    EXPECT_GE(check->playedSeconds(), 15 * 60.0);
    EXPECT_LT(check->playedSeconds(), 16 * 60.0) << "the cycle under way ends well within a minute";
    EXPECT_FALSE(dropper->autoPlay);
    EXPECT_FALSE(wheel->autoPlay);
    EXPECT_FALSE(wheel->nowSpinWheel);

    // The figures shown are the totals of the answers: every medal the server took, every
    // G-Coin it paid.
    const SessionTotals shown = check->totals;
    EXPECT_GT(shown.medalsDropped, 0);
    EXPECT_EQ(shown.medalsDropped - shown.medalsWon, medals0 - UserMenuData::CCoin);
    const std::string text = boxText(c);
    for (std::int64_t figure : {shown.medalsDropped, shown.medalsWon, shown.gcoinWon})
        EXPECT_NE(text.find(Global::formatN0(figure)), std::string::npos) << figure << " missing from:\n" << text;
    const std::string net = (shown.net() > 0 ? "+" : shown.net() < 0 ? "-" : "") +
                            Global::formatN0(shown.net() < 0 ? -shown.net() : shown.net());
    EXPECT_NE(text.find(net), std::string::npos) << "net " << net << " missing from:\n" << text;

    // Paused: the medals still falling land and pay; no spin is asked for. Then the totals,
    // G-Coin included (a coin flight may still be landing at the dialog), are the server's.
    const std::int64_t spins = UserMenuData::spinCount;
    c.runSeconds(20);
    c.countersReachStore();
    EXPECT_FALSE(SocketGameClient::sendWaitTime);
    EXPECT_FALSE(wheel->nowSpinWheel);
    EXPECT_GE(UserMenuData::spinCount, spins);
    auto stored = c.stored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(check->totals.medalsDropped - check->totals.medalsWon, medals0 - stored->medal);
    EXPECT_EQ(check->totals.gcoinWon - check->totals.gcoinSpent, stored->gift - gift0);

    // "Keep playing": the wheel plays on (auto play stays off); the next check is an
    // interval later, and "Back to lobby" leaves the room.
    engine::GameObject* keep = c.shownPopup("MessageBox")->find("box/ok1Btn");
    ASSERT_NE(keep, nullptr);
    c.tap(*keep);
    c.frame();
    EXPECT_EQ(c.shownPopup("MessageBox"), nullptr);
    EXPECT_TRUE(c.runUntil([&] { return wheel->nowSpinWheel; }, 30)) << "the wheel did not play on";
    EXPECT_FALSE(wheel->autoPlay);
    EXPECT_FALSE(dropper->autoPlay);
    // The player ends that cycle by hand; then auto play goes back on.
    double cardTapped = -1;
    ASSERT_TRUE(c.runUntil(
        [&] {
            endTheCycleByHand(c, cardTapped);
            return !wheel->nowSpinWheel;
        },
        120))
        << "the cycle did not end: " << state();
    wheel->startAutoPlay();
    dropper->startAutoPlay();
    const double resumed = check->playedSeconds();
    ASSERT_TRUE(c.runUntil([&] { return c.shownPopup("MessageBox") != nullptr; }, 17 * 60)) << state();
    EXPECT_GE(check->playedSeconds(), resumed + 15 * 60.0 - 25);
    engine::GameObject* lobby = c.shownPopup("MessageBox")->find("box/cancelBtn");
    ASSERT_NE(lobby, nullptr);
    c.tap(*lobby);
    EXPECT_TRUE(c.runUntil([&] { return c.eng().scenes().activeScene().name() == "Menu"; }, 10));
    EXPECT_EQ(c.quits, 0);
}

// The link drops while the dialog is open (the phone held the app past the server's silence
// limit): the reconnect closes every popup, but the player never answered, so the dialog comes
// back with play still held.
TEST(RealityCheck, ADialogClosedByALostLinkComesBack) {
    play_e2e::Options o;
    o.spin = 400'000;
    o.serverSilenceMs = 300;
    PlayClient c(o);
    ASSERT_TRUE(c.enter());
    RealityCheck* check = RealityCheck::instance;
    WheelPnnel* wheel = WheelPnnel::instance;
    ASSERT_TRUE(check && wheel);
    check->checkNow();
    double cardTapped = -1;
    ASSERT_TRUE(c.runUntil(
        [&] {
            endTheCycleByHand(c, cardTapped);
            return c.shownPopup("MessageBox") != nullptr;
        },
        120))
        << "pausing " << check->pausing() << " played " << check->playedSeconds() << " spinning " << wheel->nowSpinWheel
        << " asked " << SocketGameClient::sendWaitTime << " choice " << (c.shownPopup("W_UPChoiceMssBox") != nullptr);
    const std::string dialog = boxText(c);

    std::this_thread::sleep_for(std::chrono::milliseconds(3 * o.serverSilenceMs));
    bool reconnected = false;
    ASSERT_TRUE(c.runUntil(
        [&] {
            reconnected = reconnected || (Game::instance && Game::instance->isReconnecting());
            return reconnected && !Game::instance->isReconnecting() && c.shownPopup("MessageBox") != nullptr;
        },
        120))
        << "reconnected " << reconnected << " pausing " << check->pausing() << " spinning " << wheel->nowSpinWheel;
    EXPECT_EQ(boxText(c).substr(0, 20), dialog.substr(0, 20));
    EXPECT_TRUE(check->pausing());
    c.runSeconds(5);
    EXPECT_FALSE(wheel->nowSpinWheel) << "play went on behind the dialog";

    // "Keep playing" answers the dialog that came back.
    c.tap(*c.shownPopup("MessageBox")->find("box/ok1Btn"));
    c.frame();
    EXPECT_FALSE(check->pausing());
    EXPECT_TRUE(c.runUntil([&] { return wheel->nowSpinWheel; }, 30)) << "the wheel did not play on";
    EXPECT_EQ(c.quits, 0);
}

}  // namespace
