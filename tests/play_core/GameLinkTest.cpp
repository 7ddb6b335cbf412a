// The controller's link watch, reconnect routine, focus handling and same-user stop.
#include "PlayFixture.h"

namespace {

// An empty optional means that no request arrived, so the helper gives false for it and never
// looks into a missing message.
bool isRequest(const std::optional<std::vector<std::uint8_t>>& m, std::int32_t type) {
    return m && GameMessages::peekType(*m) == type;
}

}  // namespace

TEST_F(PlayScene, PingsEveryTwoSecondsKeepTheLinkAndSilenceReconnectsSixToNineSecondsLater) {
    // Ten rounds of 2 s make the 20 s of kept link. The pings have to go out while frames run on
    // the injected clock, because the link watch measures frame time and not real time.
    for (int i = 0; i < 10; ++i) {
        sendPing();
        seconds(2.0);
        ASSERT_FALSE(game().isReconnecting()) << "after ping " << i;
        // The client has to answer a server ping with a PING request of its own. Reading it here
        // also empties the server's side before the next round.
        EXPECT_TRUE(isRequest(server->readRequest(), GameMessages::PING));
    }
    // 20 s of pings kept the link; now the server falls silent (the last ping was 2 s ago).
    double silent = 2.0;
    // The limit of 12 s ends the loop when no reconnect comes, and the upper bound below then
    // fails instead of the test hanging.
    while (!game().isReconnecting() && silent < 12.0) {
        frames(1);
        silent += kDt;
    }
    EXPECT_GE(silent, 6.0);
    // Two extra frames of tolerance cover the frame on which the watch notices the silence and the
    // rounding of adding 1/60 s many times.
    EXPECT_LE(silent, 9.0 + 2 * kDt);
    EXPECT_TRUE(popupShown("NetworkPopup"));
}

TEST_F(PlayScene, ResetSeenByTheReceiveThreadReconnectsOnTheNextFrameAndResyncs) {
    server->closeReset();
    // The count is changed by the receive thread, so the test has to poll for it in real time.
    // Running frames would not make the wait any surer.
    ASSERT_TRUE(eventually([] { return Global::pingGameCount == 2; }));
    frames(1);
    EXPECT_TRUE(game().isReconnecting());
    EXPECT_TRUE(popupShown("NetworkPopup"));
    // Both values are put in the state that a reconnect must clean up. Without this, the checks
    // for 0 and false further down could pass although nothing was reset.
    SocketGameClient::sendWaitTime = true;
    Global::pingGameCount = 2;

    seconds(1.9);
    EXPECT_LT(Global::g_gameScoketManager.getSocket(), 0) << "waits 2 s before the first attempt";
    // The two waits are 114 and 12 frames, 2.1 s together, so the 2 s pause ends inside this
    // second one and the attempt follows.
    seconds(0.2);
    ASSERT_TRUE(server->accept());
    EXPECT_TRUE(isRequest(server->readRequest(), GameMessages::GET_USERDATA));
    EXPECT_FALSE(game().isReconnecting());
    EXPECT_FALSE(popupShown("NetworkPopup"));
    EXPECT_EQ(Global::pingGameCount, 0);
    EXPECT_GT(Global::pingGameTime, 2.5f);
    EXPECT_FALSE(SocketGameClient::sendWaitTime);

    // After a reconnect during the run the back key leaves for the lobby without asking.
    game().onBackKey();
    EXPECT_TRUE(messageBoxText().empty());
}

TEST_F(PlayScene, ThreeFailedAttemptsShowServerDisconnectAndStopReconnecting) {
    server.reset();  // nothing listens any more: every connect is refused
    // An expired timer together with a count of 2 is the state in which the watch starts a
    // reconnect on the next frame, which spares the test the seconds of silence.
    Global::pingGameTime = 0.f;
    Global::pingGameCount = 2;
    frames(1);
    ASSERT_TRUE(game().isReconnecting());
    seconds(2.0);
    // Four frames after the pause have to be enough for the three refused attempts, so no second 2
    // s pause may lie between them.
    frames(4);
    EXPECT_FALSE(game().isReconnecting());
    EXPECT_TRUE(Game::noReConnect);
    EXPECT_FALSE(popupShown("NetworkPopup"));
    EXPECT_EQ(messageBoxText(), "SERVER_DISCONNECT");

    // The network comes back: still no attempt, and the back key does nothing.
    server = std::make_unique<LoopbackServer>();
    // The new server has its own port, so the old entry must go. Otherwise a missing connection
    // would prove nothing about the client.
    SocketGameClient::connectInfo.clear();
    SocketGameClient::connectInfo.insert("127.0.0.1", server->port());
    // This is the same state that started the reconnect above. With noReConnect set it must have
    // no effect, even over 5 s.
    Global::pingGameCount = 2;
    Global::pingGameTime = 0.f;
    seconds(5.0);
    EXPECT_LT(Global::g_gameScoketManager.getSocket(), 0);
    EXPECT_FALSE(game().isReconnecting());
    EXPECT_FALSE(server->accept(std::chrono::milliseconds(50)));
}

TEST_F(PlayScene, FocusRegainAlwaysReconnectsAndClearsThePendingAdKind) {
    eng->sendApplicationFocus(false);
    frames(1);
    EXPECT_FALSE(game().isReconnecting()) << "losing focus does nothing";

    // A kind other than AD_NORMAL is needed here, since that is the value the fixture starts with
    // and the change would not show.
    Global::adType = Global::AD_VIEW_TYPE::AD_SEND_COIN;
    eng->sendApplicationFocus(true);
    // This is checked before a frame runs, so the kind has to be cleared within the focus call
    // itself, while the reconnect is looked for after the next frame.
    EXPECT_EQ(Global::adType, Global::AD_VIEW_TYPE::AD_NORMAL);
    frames(1);
    EXPECT_TRUE(game().isReconnecting());
}

TEST_F(PlayScene, SameUserMessageStopsHandlingAndReconnects) {
    GameMessages::MessageBuffer m;
    GameMessages::buildSameUser(m);
    deliver(m);
    frames(2);
    EXPECT_TRUE(Global::sameUser_Out);
    EXPECT_EQ(messageBoxText(), "SAME_USER");

    eng->sendApplicationFocus(false);  // with the same-user flag even a focus loss closes the link
    frames(2);
    EXPECT_LT(Global::g_gameScoketManager.getSocket(), 0);
    EXPECT_FALSE(game().isReconnecting());
    EXPECT_FALSE(popupShown("NetworkPopup"));
}

TEST_F(PlayScene, UserDataAnswerFillsCountersAndTheBackgroundOnce) {
    GameMessages::UserDataAnswer a;
    a.spinCount = 1234;
    a.medals = 5678901;
    a.gift = 42;
    // Background and day kind both differ from the fixture's BG_1 and day. The night picture has
    // to be on dayBg1 after two frames, which leaves no time for a 4 s cross fade.
    a.background = 2;
    a.dayNight = 2;
    GameMessages::MessageBuffer m;
    GameMessages::buildAnswer(m, a);
    deliver(m);
    frames(2);
    EXPECT_EQ(game().spinText->text, "1,234");
    EXPECT_EQ(game().medalText->text, "5,678,901");
    EXPECT_EQ(game().giftText->text, "42");
    EXPECT_EQ(game().dayBg1->image, "Texture/Game/Night2");
    EXPECT_FALSE(game().sunshineObj->activeSelf());
}
