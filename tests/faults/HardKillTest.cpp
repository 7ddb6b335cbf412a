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

SocketGameClient& link() { return Global::g_gameScoketManager; }

// A loopback port free at the moment of asking (the kernel picks it).
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool canConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// One brinewick-server process; the destructor kills what is still running.
class ServerProcess {
public:
    ServerProcess(std::filesystem::path data, int httpPort, int gamePort)
        : data_(std::move(data)), httpPort_(httpPort), gamePort_(gamePort) {}
    ~ServerProcess() { kill(); }

    // Starts it and waits (bounded) until the game port accepts.
    bool start() {
        const std::string content = BRINEWICK_SOURCE_DIR "/content";
        std::vector<std::string> args{BRINEWICK_SERVER_BIN, "--http-host", "127.0.0.1",
                                      "--http-port", std::to_string(httpPort_), "--game-hosts",
                                      "127.0.0.1:" + std::to_string(gamePort_), "--data", data_.string(),
                                      "--content", content, "--tables", content + "/tables",
                                      "--catalogue", (data_ / "catalogue").string(), "--seed", "77"};
        // Everything the child needs is built before the fork: it only calls exec.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string quiet = "BRINEWICK_LOG=off";
        std::vector<char*> env{quiet.data()};
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execve(argv[0], argv.data(), env.data());
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (canConnect(gamePort_)) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    std::filesystem::path data_;
    int httpPort_;
    int gamePort_;
    pid_t pid_ = -1;
};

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
