// Two server processes (the real binary) on one PostgreSQL database, players signed in on
// alternate processes, one process killed with SIGKILL in the middle of its players' cycles.
// One of its players signs in again on the survivor and plays on; another never comes back,
// and the survivor settles that player's cycle once the killed process's heartbeat stopped.
// At the end every player's totals as the client last heard them equal the database, and
// nothing is owed.

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "core/GameMessages.h"
#include "ServerProcess.h"
#include "crypto/Envelope.h"
#include "server/ServerHarness.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "support/PgTestCluster.h"

using namespace std::chrono_literals;
using namespace GameMessages;
using nlohmann::json;

namespace {

using faults::freePort;

// One brinewick-server process on the shared database; killed when destroyed.
struct Process {
    std::filesystem::path data;
    int http = freePort();
    int game = freePort();
    pid_t pid = -1;

    bool start(const std::string& configFile) {
        const std::string content = BRINEWICK_SOURCE_DIR "/content";
        std::vector<std::string> args{BRINEWICK_SERVER_BIN, "--config", configFile, "--http-host", "127.0.0.1",
                                      "--http-port", std::to_string(http), "--game-hosts",
                                      "127.0.0.1:" + std::to_string(game), "--data", data.string(), "--content",
                                      content, "--tables", content + "/tables", "--catalogue",
                                      (data / "catalogue").string(), "--seed", std::to_string(game)};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string quiet = "BRINEWICK_LOG=off";
        std::vector<char*> env{quiet.data()};
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::execve(argv[0], argv.data(), env.data());
            ::_exit(127);
        }
        for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
            httplib::Client probe("127.0.0.1", http);
            if (probe.Get("/catalogue/manifest.json")) return true;
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    void kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~Process() { kill(); }
};

// A player as its client sees it: the totals from the server's last answers.
struct Player {
    std::string name;
    std::int64_t id = 0;
    std::string key;
    std::int64_t medal = 0, gift = 0, spin = 0;
    std::unique_ptr<testing_server::GameClient> link;
};

class ClusterKill : public ::testing::Test {
protected:
    testing_pg::PgTestDatabase database;
    testing_server::TempDir dir;
    server::Envelope envelope = *server::Envelope::fromKeyFile(BRINEWICK_SOURCE_DIR "/content/resources/key.txt");
    Process a, b;

    void SetUp() override {
        const std::string config = (dir.path / "cluster.json").string();
        // A short lease so the survivor takes over the killed process's cycles quickly.
        std::ofstream(config) << json{{"database", database.uri}, {"heartbeatMs", 200}, {"processLeaseSeconds", 2}}.dump();
        a.data = dir.path / "a";
        b.data = dir.path / "b";
        ASSERT_TRUE(a.start(config));
        ASSERT_TRUE(b.start(config));
    }

    json post(const Process& p, const std::string& endpoint, const json& body) {
        httplib::Client cli("127.0.0.1", p.http);
        cli.set_read_timeout(30, 0);
        auto res = cli.Post(("/Brinewick/" + endpoint).c_str(), httplib::Params{{"json", envelope.seal(body.dump())}});
        if (!res || res->status != 200) return json{{"code", "<transport>"}};
        auto plain = envelope.open(res->body);
        return plain ? json::parse(*plain, nullptr, false) : json{{"code", "<envelope>"}};
    }

    // Sign-in on `p` (a new login key) and a game link to its listener with the user data.
    void signIn(const Process& p, Player& pl, bool join) {
        const json cred{{"id", pl.name}, {"pwd", "pass-" + pl.name}};
        if (join) ASSERT_EQ(post(p, "Join.php", {{"id", pl.name}, {"pwd", "pass-" + pl.name}, {"email", pl.name + "@x.com"}})["code"], "S0");
        json login = post(p, "Login.php", cred);
        ASSERT_EQ(login["code"], "S0");
        pl.id = std::stoll(login["uniqid"].get<std::string>());
        pl.key = "K" + pl.name + std::to_string(p.game);
        ASSERT_EQ(post(p, "GetUserInfo.php", {{"uid", pl.id}, {"loginkey", pl.key}, {"market", "google"}, {"grant", login["grant"]}})["code"], "S0");
        pl.link = std::make_unique<testing_server::GameClient>("127.0.0.1", p.game);
        ASSERT_TRUE(pl.link->connected());
        pl.link->getUserData(pl.id, 0);
        auto ud = decoded<UserDataAnswer>(pl.link->waitFor(GET_USERDATA, 10000));
        pl.medal = ud.medals;
        pl.gift = ud.gift;
        pl.spin = ud.spinCount;
    }

    template <class Answer>
    static Answer decoded(const std::optional<std::vector<std::uint8_t>>& msg) {
        Answer out;
        EXPECT_TRUE(msg);
        if (msg) EXPECT_TRUE(decode(Bytes(msg->data(), msg->size()), out));
        return out;
    }

    // One drop, its finish, a spin when there is credit, and the win taken unless `leaveOpen`:
    // then the drop is left without its finish and the win untaken, as a killed server finds them.
    void cycle(Player& pl, bool leaveOpen) {
        pl.link->keyed(MEDAL_DROP_START, pl.key);
        pl.medal = decoded<DropStartAnswer>(pl.link->waitFor(MEDAL_DROP_START, 10000)).medals;
        if (!leaveOpen) {
            pl.link->keyed(MEDAL_DROP_FINISH, pl.key);
            auto f = decoded<DropFinishAnswer>(pl.link->waitFor(MEDAL_DROP_FINISH, 10000));
            pl.gift = f.gift;
            pl.spin = f.spinCount;
        }
        if (pl.spin < 100) return;  // a spin of the 100 room costs 100 credits
        pl.link->keyed(WHEEL_SPIN, pl.key);
        auto s = decoded<WheelSpinAnswer>(pl.link->waitFor(WHEEL_SPIN, 10000));
        pl.spin = s.spinCount;
        pl.gift = s.userGift;
        if (leaveOpen) return;
        pl.link->keyed(TAKE, pl.key);
        pl.gift = decoded<TakeAnswer>(pl.link->waitFor(TAKE, 10000)).gift;
    }
};

TEST_F(ClusterKill, PlayersOfAKilledProcessEndWithTheDatabasesTotalsAndNothingOwed) {
    std::vector<Player> players(4);
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i].name = "diver" + std::to_string(i);
        signIn(i % 2 ? b : a, players[i], true);  // alternate processes: 0 and 2 on A
    }
    // Server info on either process lists both processes' game listeners.
    EXPECT_EQ(post(b, "GetServerInfo.php", {{"gamever", "9.9"}})["serverinfo"].size(), 2u);
    {
        server::DatabasePool pool(database.uri, 1);
        server::PlayerStore store(pool);
        for (Player& p : players) store.setBalances(p.id, 1000, p.medal, 0);  // spin credits from the start
        for (Player& p : players) p.spin = 1000;
    }
    for (int round = 0; round < 6; ++round)
        for (Player& p : players) cycle(p, false);
    // A's players stop mid-cycle (a drop granted without its finish, a win untaken); A dies.
    cycle(players[0], true);
    cycle(players[2], true);
    {
        server::DatabasePool pool(database.uri, 1);
        server::PlayerStore store(pool);
        for (const Player* p : {&players[0], &players[2]}) EXPECT_GE(store.pending(p->id).dropBelt, 0) << p->name;
    }
    a.kill();
    // Player 0 signs in again on B at once and plays on; player 2 never comes back.
    signIn(b, players[0], false);
    for (int round = 0; round < 4; ++round) {
        cycle(players[0], false);
        cycle(players[1], false);
        cycle(players[3], false);
    }
    // Past the lease B has settled what player 2 was owed.
    server::DatabasePool pool(database.uri, 1);
    server::PlayerStore store(pool);
    auto open = [&] {
        const server::Pending q = store.pending(players[2].id);
        return q.dropBelt >= 0 || q.win > 0 || q.rich;
    };
    for (int i = 0; i < 100 && open(); ++i) std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(open());  // its rich card, if one was owed, is in its collection too
    for (const Player& p : players) {
        auto row = store.get(p.id);
        ASSERT_TRUE(row);
        const server::Pending owed = store.pending(p.id);
        EXPECT_EQ(owed.dropBelt, -1) << p.name;
        EXPECT_EQ(owed.win, 0) << p.name;
        if (&p == &players[2]) {
            // Its client never heard of the settlement: the database holds at least what it knew.
            EXPECT_EQ(row->medal, p.medal);
            EXPECT_GE(row->gift, p.gift);
            EXPECT_GE(row->spin, p.spin);
            continue;
        }
        EXPECT_EQ(row->medal, p.medal) << p.name;
        EXPECT_EQ(row->gift, p.gift) << p.name;
        EXPECT_EQ(row->spin, p.spin) << p.name;
    }
}

}  // namespace
