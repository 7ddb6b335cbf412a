// Answer handling: state written into Global / UserMenuData and the play-scene calls made.

#include <gtest/gtest.h>

#include <functional>

#include "core/GameMessages.h"
#include "net/RecordingListener.h"

using namespace GameMessages;

namespace {

// Runs the given builder on a fresh MessageBuffer and copies only the first m.size bytes, so the
// handler sees the exact message length and none of the unused buffer behind it. The length
// matters: MalformedOrUnknownAnswersChangeNothing shows that a message one byte short is refused.
std::vector<std::uint8_t> bytesOf(const std::function<bool(MessageBuffer&)>& build) {
    MessageBuffer m;
    EXPECT_TRUE(build(m));
    return {m.data.begin(), m.data.begin() + static_cast<std::ptrdiff_t>(m.size)};
}

}  // namespace

using GameRecvHandlers = LinkFixture;

// Each row pairs one encoded answer with the exact, ordered list of listener calls it must cause
// and a check of the stored state. Rows that come in pairs differ only in wupActive: with the
// popup open, TakeAnswer{900} gives "takeRunCorutine 900", with it hidden "startGiftAni 900".
TEST_F(GameRecvHandlers, EachAnswerUpdatesStateAndCallsThePlayScene) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> message;
        bool wupActive;
        std::vector<std::string> calls;
        std::function<void()> checkState;
    };
    // Filled before the table because the "spin result" row captures it by reference and encodes
    // it while the table is being built.
    WheelSpinAnswer spin;
    spin.wheel = {0, 1, 2, 3};
    spin.reel = {4, 5, 6, 7};
    spin.lines = {1, 0, 0};
    spin.resultScore = 1500;
    spin.spinCount = 12345;
    const std::vector<Case> cases = {
        {"user data", bytesOf([](auto& m) { return buildAnswer(m, UserDataAnswer{1234, 5000000, 77, 3, 2}); }), false,
         {"spinText 1,234", "medalText 5,000,000", "giftText 77", "setScreenView", "checkInGameInfo", "hideLoadingPopup"},
         [] {
             EXPECT_EQ(UserMenuData::spinCount, 1234);
             EXPECT_EQ(UserMenuData::CCoin, 5000000);
             EXPECT_EQ(UserMenuData::GCoin, 77);
             // The last two numbers of UserDataAnswer{1234, 5000000, 77, 3, 2} select the look: 3
             // becomes BG_3 and 2 becomes DN_NIGHT.
             EXPECT_EQ(Global::bggroundType, Global::BACK_GROUND::BG_3);
             EXPECT_EQ(Global::daynightType, Global::DAY_NIGHT::DN_NIGHT);
         }},
        {"drop granted", bytesOf([](auto& m) { return buildAnswer(m, DropStartAnswer{5, 100, 9800}); }), false,
         {"addLeaderBoard 9800 1", "coinDropStart 5 100"},
         [] { EXPECT_EQ(UserMenuData::CCoin, 9800); }},
        {"credits after belt", bytesOf([](auto& m) { return buildAnswer(m, DropFinishAnswer{4321, 3000}); }), false,
         {"addLeaderBoard 4321 0", "spinText 3,000", "giftText 4,321"},
         [] {
             // DropFinishAnswer{4321, 3000} carries GCoin first and the spin count second, so
             // swapped fields would fail here.
             EXPECT_EQ(UserMenuData::GCoin, 4321);
             EXPECT_EQ(UserMenuData::spinCount, 3000);
         }},
        {"spin result", bytesOf([&](auto& m) { return buildAnswer(m, spin); }), false,
         {"spinText 12,345", "wheelStart"},
         [this] {
             EXPECT_EQ(UserMenuData::spinCount, 12345);
             // The loop sets this flag to true before each message, so false here can only come
             // from handling the spin result.
             EXPECT_FALSE(SocketGameClient::sendWaitTime);
             EXPECT_EQ(listener.result.reel, (std::vector<int>{4, 5, 6, 7}));
             // The answer's lines were {1, 0, 0}: its first entry is expected at index 2 of
             // scoreLine, not at index 0.
             EXPECT_EQ(listener.result.scoreLine[2], 1);
             EXPECT_EQ(listener.result.resultScoreBak, 1500);
         }},
        {"event kind 1 only changes the look", bytesOf([](auto& m) { return buildAnswer(m, WheelEventAnswer{1, 7, 2, 2}); }), false,
         {"checkScreenDaynNight 2 2"}, [] {}},
        {"preview event", bytesOf([](auto& m) { return buildAnswer(m, WheelEventAnswer{8, 7, 1, 1}); }), false,
         {"checkScreenDaynNight 1 1", "startYesi 7"}, [] {}},
        {"shark event", bytesOf([](auto& m) { return buildAnswer(m, WheelEventAnswer{9, 7, 1, 1}); }), false,
         {"checkScreenDaynNight 1 1", "startYesi 9"}, [] {}},
        {"dolphin event", bytesOf([](auto& m) { return buildAnswer(m, WheelEventAnswer{10, 0, 1, 1}); }), false,
         {"checkScreenDaynNight 1 1", "startYesi 10"}, [] {}},
        {"double-up result, popup open", bytesOf([](auto& m) { return buildAnswer(m, WUPResultAnswer{3, 1}); }), true,
         {"resultWUP 3 1"}, [] {}},
        {"double-up result, popup hidden", bytesOf([](auto& m) { return buildAnswer(m, WUPResultAnswer{3, 1}); }), false,
         {}, [] {}},
        {"take, popup open", bytesOf([](auto& m) { return buildAnswer(m, TakeAnswer{900}); }), true,
         {"takeRunCorutine 900"}, [] { EXPECT_EQ(UserMenuData::GCoin, 0) << "stored when the animation ends"; }},
        {"take, popup hidden", bytesOf([](auto& m) { return buildAnswer(m, TakeAnswer{900}); }), false,
         {"startGiftAni 900"}, [] {}},
        {"rich card", bytesOf([](auto& m) { return buildAnswer(m, RichAnswer{2, 11}); }), false,
         {"richResultAni 2 11"}, [] {}},
        {"notice", bytesOf([](auto& m) { return buildAnswer(m, NoticeAnswer{0, "Nemo;1,000"}); }), false,
         {"showServerNotice 0 Nemo;1,000"}, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // State, call log, popup flag and wait flag are all set again for each row, so no row
        // depends on what an earlier one left behind.
        reset();
        listener.calls.clear();
        listener.wupActive = c.wupActive;
        SocketGameClient::sendWaitTime = true;
        // True means the message was recognised and decoded, not that the scene was called: the
        // hidden double-up row returns true with an empty call list.
        EXPECT_TRUE(GameRecv::handleMessage(c.message));
        EXPECT_EQ(listener.calls, c.calls);
        c.checkState();
    }
}

TEST_F(GameRecvHandlers, MalformedOrUnknownAnswersChangeNothing) {
    // A non-zero marker. The truncated drop answer below carries 9800, so a handler that stored
    // fields before checking the length would overwrite the 50.
    UserMenuData::CCoin = 50;
    const auto full = bytesOf([](auto& m) { return buildAnswer(m, DropStartAnswer{5, 100, 9800}); });
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},                                            // no type
        {3, 0, 0},                                     // partial type
        std::vector<std::uint8_t>(full.begin(), full.end() - 1),  // one byte short
        {99, 0, 0, 0, 1, 2, 3, 4},                     // unknown type
    };
    for (const auto& m : bad) EXPECT_FALSE(GameRecv::handleMessage(m));
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(UserMenuData::CCoin, 50);
}

// Without a play scene the notice still counts as handled, hence the true result, but it is
// dropped and not passed to the listener.
TEST_F(GameRecvHandlers, NoticeNeedsThePlayScene) {
    listener.sceneExists = false;
    EXPECT_TRUE(GameRecv::handleMessage(bytesOf([](auto& m) { return buildAnswer(m, NoticeAnswer{0, "hello"}); })));
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(GameRecvHandlers, SameUserStopsTheLinkAndOffersQuit) {
    int quits = 0;
    auto savedHook = Global::hooks.quitApplication;
    // Replaces the real quit with a counter, so the test process survives. The hook is global,
    // which is why the saved one is put back at the end.
    Global::hooks.quitApplication = [&] { ++quits; };
    EXPECT_TRUE(GameRecv::handleMessage(bytesOf(buildSameUser)));
    EXPECT_TRUE(Global::sameUser_Out);
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0], "showMessageBox " + Global::localize("SAME_USER") + " " + Global::localize("OK"));
    ASSERT_TRUE(listener.lastOk);
    // Runs the callback handed over with the message box, as pressing OK would. The count of 1
    // shows that it leads to the quit hook exactly once.
    listener.lastOk();
    EXPECT_EQ(quits, 1);
    Global::hooks.quitApplication = savedHook;
}

// Storing state must not depend on a listener: UserDataAnswer{1, 2, 3, 1, 1} still puts its second
// number, 2, into CCoin. TakeAnswer normally ends in a listener call, so it checks that handling
// copes with having none.
TEST_F(GameRecvHandlers, WithoutListenerStateStillUpdates) {
    GameRecv::setListener(nullptr);
    EXPECT_TRUE(GameRecv::handleMessage(bytesOf([](auto& m) { return buildAnswer(m, UserDataAnswer{1, 2, 3, 1, 1}); })));
    EXPECT_TRUE(GameRecv::handleMessage(bytesOf([](auto& m) { return buildAnswer(m, TakeAnswer{5}); })));
    EXPECT_EQ(UserMenuData::CCoin, 2);
}
