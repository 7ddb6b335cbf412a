// The server process killed outright (SIGKILL) mid-cycle: a granted drop whose finish never
// came and a win never taken. The restarted process, on the same ports and data folder,
// settles both in the player's favour before the client's first user-data answer, and the
// client's late finish and take pay nothing twice. The real binary, real loopback sockets.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "net/GameRecv.h"
#include "net/GameSend.h"
#include "net/SocketGameClient.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"

using namespace std::chrono_literals;

namespace {

using faults::ServerProcess;
using faults::freePort;

SocketGameClient& link() { return Global::g_gameScoketManager; }

class HardKill : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("bw-hardkill-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));

    void SetUp() override {
        std::filesystem::create_directories(dir);
        reset();
    }
    void TearDown() override {
        link().disConnect();
        reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static void reset() {
        Global::sameUser_Out = false;
        GameRecv::setListener(nullptr);
        GameRecv::g_recvData.clear();
        SocketGameClient::connectInfo.clear();
        SocketGameClient::hostPicker = [](int) { return 0; };
        Global::pingGameTime = 3;
        Global::pingGameCount = 0;
    }

    // Handles queued answers through the client's dispatch until one of `type` arrived;
    // returns the other non-ping types seen on the way.
    std::vector<std::int32_t> until(std::int32_t type, std::chrono::milliseconds limit = 10s) {
        std::vector<std::int32_t> seen;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            auto item = GameRecv::g_recvData.pop();
            if (!item) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            auto message = Global::Decompress({item->recvData.data(), item->length});
            auto t = GameMessages::peekType(message);
            if (!t) continue;
            if (*t == type) {
                EXPECT_TRUE(GameRecv::handleMessage(message));
                return seen;
            }
            if (*t != GameMessages::PING) seen.push_back(*t);
        }
        ADD_FAILURE() << "no answer of type " << type;
        return seen;
    }
};

TEST_F(HardKill, RestartSettlesTheOpenCycleBeforeTheFirstUserDataAnswer) {
    const int httpPort = freePort(), gamePort = freePort();
    server::DatabasePool pool((dir / "brinewick.db").string(), 1);
    server::PlayerStore store(pool);
    const std::int64_t id = *store.createAccount("killed", "x", "k@example.invalid", 0);
    store.setLoginKey(id, "key-hard-kill", "127.0.0.1");
    store.setBalances(id, 100000, 100000, 0);

    ServerProcess proc(dir, httpPort, gamePort);
    ASSERT_TRUE(proc.start());
    UserMenuData::uniqId = id;
    Global::gLoginKey = "key-hard-kill";
    UserMenuData::coinDropType = COIN_DROP_TYPE::DROP_100;
    SocketGameClient::connectInfo.insert("127.0.0.1", gamePort);
    ASSERT_TRUE(link().connectServer());
    GameSend::sendGetUserData();
    until(GameMessages::GET_USERDATA);

    // A win left untaken (spins until one pays; the seed makes it the same spin every run),
    // then a drop granted whose finish never comes.
    server::Pending owed;
    for (int n = 0; n < 300 && owed.win <= 0; ++n) {
        if (n > 0) {
            GameSend::sendWUPTake();
            until(GameMessages::TAKE);
        }
        GameSend::sendWheelSpin();
        until(GameMessages::WHEEL_SPIN);
        owed = store.pending(id);
    }
    ASSERT_GT(owed.win, 0) << "no paying spin in 300";
    GameSend::sendMedalDropStart();
    until(GameMessages::MEDAL_DROP_START);
    owed = store.pending(id);
    ASSERT_GE(owed.dropBelt, 0);
    ASSERT_GT(owed.win, 0);
    const server::Player before = *store.get(id);

    proc.kill();  // SIGKILL: no close, no settlement by the dying process
    EXPECT_EQ(store.pending(id).win, owed.win) << "still owed after the kill";
    EXPECT_EQ(store.pending(id).dropBelt, owed.dropBelt);

    ASSERT_TRUE(proc.start()) << "same ports, same data folder";
    // The play scene's reconnect: a fresh connection and the user-data request.
    link().disConnect();
    GameRecv::g_recvData.clear();
    bool connected = false;
    for (int attempt = 0; attempt < 3 && !connected; ++attempt) {
        connected = link().connectServer();
        if (!connected) std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(connected);
    GameSend::sendGetUserData();
    until(GameMessages::GET_USERDATA);

    const std::int64_t settledGift = before.gift + owed.win + owed.dropGift;
    EXPECT_EQ(UserMenuData::GCoin, settledGift);
    EXPECT_EQ(UserMenuData::spinCount, before.spin + owed.dropSpin);
    EXPECT_EQ(UserMenuData::CCoin, before.medal);
    const server::Pending after = store.pending(id);
    EXPECT_LT(after.dropBelt, 0);
    EXPECT_EQ(after.win, 0);

    // The client's late finish and take find nothing left to pay.
    GameSend::sendMedalDropFinish();
    GameSend::sendWUPTake();
    EXPECT_TRUE(until(GameMessages::TAKE).empty()) << "the late finish is not answered";
    EXPECT_EQ(UserMenuData::GCoin, settledGift);
    const server::Player now = *store.get(id);
    EXPECT_EQ(now.gift, settledGift);
    EXPECT_EQ(now.spin, before.spin + owed.dropSpin);
}

}  // namespace
