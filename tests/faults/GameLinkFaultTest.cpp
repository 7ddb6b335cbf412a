// The game link when things go wrong on the way: the server going away mid-cycle and
// coming back, a network that cuts, piles up and delays frames, and the same player
// signing in on a second device. Real loopback sockets, the reference server in-process.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "FaultServer.h"
#include "TcpProxy.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "net/GameRecv.h"
#include "net/GameSend.h"
#include "net/SocketGameClient.h"
#include "game/GameServer.h"
#include "storage/PlayerStore.h"

using namespace std::chrono_literals;
using faults::FaultServer;

namespace {

SocketGameClient& link() { return Global::g_gameScoketManager; }

class GameLinkFaults : public ::testing::Test {
protected:
    FaultServer server;

    void SetUp() override {
        ASSERT_TRUE(server.start());
        resetClient();
    }
    void TearDown() override {
        link().disConnect();
        resetClient();
    }
    static void resetClient() {
        Global::sameUser_Out = false;
        GameRecv::setListener(nullptr);
        GameRecv::g_recvData.clear();
        SocketGameClient::connectInfo.clear();
        SocketGameClient::hostPicker = [](int) { return 0; };
        Global::pingGameTime = 3;
        Global::pingGameCount = 0;
    }

    // A signed-in player as the lobby leaves it: id, key and room set, the link pointed at `port`.
    std::int64_t enterRoom(const std::string& account, const std::string& key, int port) {
        const std::int64_t id = server.signIn(account, key);
        EXPECT_GT(id, 0);
        UserMenuData::uniqId = id;
        Global::gLoginKey = key;
        UserMenuData::coinDropType = COIN_DROP_TYPE::DROP_100;
        SocketGameClient::connectInfo.clear();
        SocketGameClient::connectInfo.insert("127.0.0.1", port);
        return id;
    }

    // Takes queued answers in arrival order through the client's dispatch until `count`
    // non-ping answers were handled or the deadline passed; returns their types.
    std::vector<std::int32_t> answers(std::size_t count, std::chrono::milliseconds limit = 10s) {
        std::vector<std::int32_t> types;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (types.size() < count && std::chrono::steady_clock::now() < deadline) {
            auto item = GameRecv::g_recvData.pop();
            if (!item) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            auto message = Global::Decompress({item->recvData.data(), item->length});
            auto type = GameMessages::peekType(message);
            EXPECT_TRUE(type);
            EXPECT_TRUE(GameRecv::handleMessage(message)) << "type " << type.value_or(-1);
            if (type && *type != GameMessages::PING) types.push_back(*type);
        }
        return types;
    }

    // What the play scene's reconnect does once the link is given up for dead.
    bool reconnect() {
        link().disConnect();
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (link().connectServer()) {
                GameSend::sendGetUserData();
                Global::pingGameTime = 3;
                Global::pingGameCount = 0;
                SocketGameClient::sendWaitTime = false;
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    void expectClientMatchesServer(std::int64_t id) {
        auto p = server.srv().store().get(id);
        ASSERT_TRUE(p);
        EXPECT_EQ(UserMenuData::CCoin, p->medal);
        EXPECT_EQ(UserMenuData::GCoin, p->gift);
        EXPECT_EQ(UserMenuData::spinCount, p->spin);
    }
};

TEST_F(GameLinkFaults, ServerGoneMidDropThenBackResyncsTheSettledPrize) {
    const std::int64_t id = enterRoom("restart1", "key-restart-1", server.gamePort());
    ASSERT_TRUE(link().connectServer());
    GameSend::sendGetUserData();
    ASSERT_EQ(answers(1), std::vector<std::int32_t>{GameMessages::GET_USERDATA});
    GameSend::sendMedalDropStart();
    ASSERT_EQ(answers(1), std::vector<std::int32_t>{GameMessages::MEDAL_DROP_START});

    // The belt prize is granted but its finish never reaches the server.
    const auto owed = server.srv().store().pending(id);
    ASSERT_GE(owed.dropBelt, 0);
    const auto before = *server.srv().store().get(id);
    const std::int64_t medalsAfterStake = UserMenuData::CCoin;

    server.stop();
    ASSERT_TRUE(server.start()) << "same ports, same data";
    ASSERT_TRUE(reconnect());
    ASSERT_EQ(answers(1), std::vector<std::int32_t>{GameMessages::GET_USERDATA});

    EXPECT_EQ(UserMenuData::GCoin, before.gift + owed.dropGift);
    EXPECT_EQ(UserMenuData::spinCount, before.spin + owed.dropSpin);
    EXPECT_EQ(UserMenuData::CCoin, medalsAfterStake);
    EXPECT_LT(server.srv().store().pending(id).dropBelt, 0) << "settled once, not owed again";
    expectClientMatchesServer(id);

    // Play goes on: the late finish of the old drop finds nothing to pay twice.
    GameSend::sendMedalDropStart();
    GameSend::sendMedalDropFinish();
    EXPECT_EQ(answers(2), (std::vector<std::int32_t>{GameMessages::MEDAL_DROP_START, GameMessages::MEDAL_DROP_FINISH}));
    expectClientMatchesServer(id);
}

TEST_F(GameLinkFaults, ResetByTheServerIsSeenAndTheReconnectRestoresPlay) {
    enterRoom("restart2", "key-restart-2", server.gamePort());
    ASSERT_TRUE(link().connectServer());
    GameSend::sendGetUserData();
    ASSERT_EQ(answers(1).size(), 1u);
    // A frame with a wrong check value makes the server drop the link; the client sees
    // the close and the reconnect brings play back with fresh user data.
    const std::vector<std::uint8_t> junk(16, 0x5A);
    ASSERT_EQ(::send(link().getSocket(), junk.data(), junk.size(), MSG_NOSIGNAL), 16);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (server.srv().game().connectionCount() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(server.srv().game().connectionCount(), 0u);
    ASSERT_TRUE(reconnect());
    EXPECT_EQ(answers(1), std::vector<std::int32_t>{GameMessages::GET_USERDATA});
}

TEST_F(GameLinkFaults, FramesCutPiledUpAndDelayedStillDecodeInOrder) {
    for (std::uint64_t seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        faults::TcpProxy proxy(server.gamePort(), seed);
        const std::int64_t id = enterRoom("proxy" + std::to_string(seed), "key-proxy-" + std::to_string(seed), proxy.port());
        ASSERT_TRUE(link().connectServer());
        GameSend::sendGetUserData();
        std::vector<std::int32_t> expected{GameMessages::GET_USERDATA};
        // Requests go out back to back, so answers share TCP segments on the way back.
        for (int i = 0; i < 25; ++i) {
            GameSend::sendMedalDropStart();
            GameSend::sendMedalDropFinish();
            expected.push_back(GameMessages::MEDAL_DROP_START);
            expected.push_back(GameMessages::MEDAL_DROP_FINISH);
        }
        EXPECT_EQ(answers(expected.size()), expected);
        expectClientMatchesServer(id);
        EXPECT_TRUE(link().isConnected());
        EXPECT_GT(proxy.downstreamBytes(), 0u);
        link().disConnect();
        GameRecv::g_recvData.clear();
    }
}

TEST_F(GameLinkFaults, SecondSignInClosesTheFirstLinkWithTheSameUserAnswer) {
    const std::int64_t id = enterRoom("twice", "key-first-device", server.gamePort());
    ASSERT_TRUE(link().connectServer());
    GameSend::sendGetUserData();
    ASSERT_EQ(answers(1).size(), 1u);

    // The same account signs in elsewhere with a new key.
    ASSERT_EQ(server.signIn("twice", "key-second-device"), id);
    EXPECT_EQ(answers(1), std::vector<std::int32_t>{GameMessages::ERROR_MESSAGE});
    EXPECT_TRUE(Global::sameUser_Out);
    EXPECT_FALSE(link().SendMessage(std::vector<std::uint8_t>(10, 0))) << "nothing more is sent";

    // The old key opens nothing, even from a fresh connection.
    Global::sameUser_Out = false;
    ASSERT_TRUE(reconnect());
    ASSERT_EQ(answers(1), std::vector<std::int32_t>{GameMessages::GET_USERDATA});
    GameSend::sendMedalDropStart();
    EXPECT_EQ(answers(1), std::vector<std::int32_t>{GameMessages::ERROR_MESSAGE});
    EXPECT_EQ(server.srv().store().pending(id).dropBelt, -1) << "no drop on the stale key";
}

}  // namespace
