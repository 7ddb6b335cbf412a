// Floods of game connections against the real server binary run under a lowered descriptor
// limit: the server holds its connection count below the limit, costs no thread per
// connection, and meanwhile a player signs in and plays and the web answers.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <poll.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <utility>

#include "ServerProcess.h"
#include "core/Global.h"
#include "crypto/Envelope.h"
#include "server/ServerHarness.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"

namespace {

using testing_server::GameClient;

// Counts directory entries; a folder that cannot be opened sets the error code and gives 0.
int countOf(const std::string& folder) {
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
}

int descriptorsOf(pid_t pid) { return countOf("/proc/" + std::to_string(pid) + "/fd"); }

// The lowest descriptor number the process has free: with its limit there, it can open none.
int lowestFreeDescriptorOf(pid_t pid) {
    std::set<int> used;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); ++it)
        used.insert(std::atoi(it->path().filename().c_str()));
    int n = 0;
    while (used.count(n)) ++n;
    return n;
}

// One enciphered POST to the web API; {} on a transport error or an unreadable answer.
nlohmann::json webPost(const server::Envelope& env, int port, const std::string& endpoint, const nlohmann::json& body) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(5, 0);
    auto res = cli.Post(("/Brinewick/" + endpoint).c_str(), httplib::Params{{"json", env.seal(body.dump())}});
    if (!res || res->status != 200) return nlohmann::json::object();
    auto plain = env.open(res->body);
    return plain ? nlohmann::json::parse(*plain, nullptr, false) : nlohmann::json::object();
}

// Waits (bounded) until every listener runs: the web starts after the game port.
bool webUp(const server::Envelope& env, int port) {
    for (int i = 0; i < 500; ++i) {
        if (webPost(env, port, "GetServerInfo.php", {{"gamever", "99.0"}}).value("code", "") == "S0") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::filesystem::path freshDir(const char* tag) {
    auto dir = std::filesystem::temp_directory_path() /
               (tag + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Reads the kernel's own count from a line such as "Threads:" followed by a tab and 12. The text
// after the eighth character goes to stoi, which skips the tab. The result is -1 when the file
// cannot be read or has no such line.
int threadsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

TEST(GameLinkFlood, ThreeHundredConnectionsUnderA512DescriptorLimit) {
    const auto dir = freshDir("bw-flood-");
    const int httpPort = faults::freePort(), gamePort = faults::freePort();
    faults::ServerProcess proc(dir, httpPort, gamePort, 512);
    ASSERT_TRUE(proc.start());
    auto env = server::Envelope::fromKeyFile(BRINEWICK_SOURCE_DIR "/content/resources/key.txt");
    ASSERT_TRUE(env);
    auto post = [&](const std::string& endpoint, const nlohmann::json& body) { return webPost(*env, httpPort, endpoint, body); };
    ASSERT_TRUE(webUp(*env, httpPort));
    const int threadsBefore = threadsOf(proc.pid());
    // 300 silent connections from five addresses (the server's cap here is 128 in all).
    std::vector<std::unique_ptr<GameClient>> flood;
    for (int i = 0; i < 300; ++i)
        flood.push_back(std::make_unique<GameClient>("127.0.0.1", gamePort, "127.0.0." + std::to_string(20 + i % 5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::printf("server under the flood: %d threads (%d before), %d descriptors\n", threadsOf(proc.pid()), threadsBefore,
                descriptorsOf(proc.pid()));
    const int fds = descriptorsOf(proc.pid());
    EXPECT_LT(fds, 300) << "descriptors in the server";
    EXPECT_LT(threadsOf(proc.pid()), threadsBefore + 5) << "no thread per connection";

    // During the flood the web answers and a player signs in and plays.
    const auto start = std::chrono::steady_clock::now();
    auto joined = post("Join.php", {{"id", "floodplayer"}, {"pwd", "pw-flood"}, {"email", "f@example.com"}});
    ASSERT_EQ(joined.value("code", ""), "S0");
    auto login = post("Login.php", {{"id", "floodplayer"}, {"pwd", "pw-flood"}});
    ASSERT_EQ(login.value("code", ""), "S0");
    const std::int64_t id = std::stoll(login["uniqid"].get<std::string>());
    auto info = post("GetUserInfo.php", {{"uid", id}, {"loginkey", "FLOOD-KEY"}, {"grant", login["grant"]}});
    ASSERT_EQ(info.value("code", ""), "S0");
    GameClient player("127.0.0.1", gamePort);
    ASSERT_TRUE(player.connected());
    player.getUserData(id, 0);
    ASSERT_TRUE(player.waitFor(GameMessages::GET_USERDATA, 5000));
    player.keyed(GameMessages::MEDAL_DROP_START, "FLOOD-KEY");
    EXPECT_TRUE(player.waitFor(GameMessages::MEDAL_DROP_START, 5000));
    // A figure to read, not a bound: the waits above fail the test if the server stops answering.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("sign-in and a drop during the flood: %.3f s\n", seconds);
    flood.clear();
    proc.kill();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Raw game connections from several loopback addresses that answer every ping and never
// ask for a player; one thread of the test polls them all and notes which the server ended.
class PingingFlood {
public:
    PingingFlood(int port, int count, int firstAddress, int addresses) {
        GameMessages::MessageBuffer ping;
        GameMessages::buildClientPing(ping);
        pong_ = GameMessages::frameClient(Global::Compress(ping.bytes()));
        add(port, count, firstAddress, addresses);
    }
    ~PingingFlood() {
        stopPolling();
        for (const pollfd& p : polls_) ::close(p.fd < 0 ? ~p.fd : p.fd);
    }
    // More of them (the poller must not run meanwhile).
    void add(int port, int count, int firstAddress, int addresses) {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in from{}, to{};
            from.sin_family = to.sin_family = AF_INET;
            ::inet_pton(AF_INET, ("127.0.0." + std::to_string(firstAddress + i % addresses)).c_str(), &from.sin_addr);
            to.sin_port = htons(static_cast<std::uint16_t>(port));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
                ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                ::close(fd);
                continue;
            }
            polls_.push_back(pollfd{fd, POLLIN, 0});
        }
    }
    void startPolling() {
        polling_ = true;
        thread_ = std::thread([this] { run(); });
    }
    void stopPolling() {
        polling_ = false;
        if (thread_.joinable()) thread_.join();
    }
    int connected() const { return static_cast<int>(polls_.size()); }
    int endedByServer() const { return ended_.load(); }

private:
    void run() {
        char buffer[4096];
        while (polling_) {
            if (::poll(polls_.data(), polls_.size(), 20) <= 0) continue;
            for (pollfd& p : polls_) {
                if (p.fd < 0 || !p.revents) continue;
                const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) {
                    [[maybe_unused]] auto sent = ::send(p.fd, pong_.data(), pong_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    p.fd = ~p.fd;  // poll() skips negative descriptors; the destructor closes it
                    ++ended_;
                }
            }
        }
    }

    std::vector<std::uint8_t> pong_;
    std::vector<pollfd> polls_;
    std::atomic<bool> polling_{false};
    std::atomic<int> ended_{0};
    std::thread thread_;
};

// CPU seconds the process has used (user + system).
double cpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);  // utime and stime
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Polls `done` every `step` until it holds; false past `limit`.
template <typename Done>
bool waitUntil(Done done, std::chrono::milliseconds limit, std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// More connections than the process has descriptors, each answering the server's pings and
// never asking for a player: the server stays below its limit and costs little CPU; a player
// still gets in and plays a drop, the web answers, and the flood is reaped once its sign-in
// time is up. Then the descriptors really run out (the limit lowered under the running
// server): it waits instead of spinning and serves again once descriptors are back.
TEST(GameLinkFlood, MoreConnectionsThanA256DescriptorLimitAndAPlayerStillPlays) {
    const auto dir = freshDir("bw-flood256-");
    const std::string key = "FLOOD-DROP";
    std::int64_t id = 0;
    {
        // The player, with medals to drop, written before the server starts.
        server::DatabasePool pool((dir / "brinewick.db").string(), 1);
        server::PlayerStore store(pool, 10000);
        id = *store.createAccount("flooddropper", "x", "s@example.com", 0);
        store.setLoginKey(id, key, "127.0.0.1", false);
        store.setBalances(id, 100000, 10000, 0);
    }
    constexpr int kSignInMs = 1500;
    const int httpPort = faults::freePort(), gamePort = faults::freePort();
    faults::ServerProcess proc(dir, httpPort, gamePort, 256, {"--game-sign-in-ms", std::to_string(kSignInMs)});
    ASSERT_TRUE(proc.start());
    auto env = server::Envelope::fromKeyFile(BRINEWICK_SOURCE_DIR "/content/resources/key.txt");
    ASSERT_TRUE(env);
    ASSERT_TRUE(webUp(*env, httpPort));
    const auto playsADrop = [&](GameClient& player) {
        if (!player.connected() || !player.getUserData(id, 0) || !player.waitFor(GameMessages::GET_USERDATA, 5000)) return false;
        player.keyed(GameMessages::MEDAL_DROP_START, key);
        if (!player.waitFor(GameMessages::MEDAL_DROP_START, 5000)) return false;
        player.keyed(GameMessages::MEDAL_DROP_FINISH, key);
        return player.waitFor(GameMessages::MEDAL_DROP_FINISH, 5000).has_value();
    };
    const auto webAnswers = [&] {
        return webPost(*env, httpPort, "GetServerInfo.php", {{"gamever", "99.0"}}).value("code", "") == "S0" &&
               webPost(*env, httpPort, "GetSmsGiftCnt.php", {{"uniqid", std::to_string(id)}, {"loginkey", key}})
                       .value("code", "") == "S0";
    };
    const int threadsBefore = threadsOf(proc.pid());
    const double cpuBefore = cpuSecondsOf(proc.pid());
    const auto floodStart = std::chrono::steady_clock::now();

    // 400 connections from eight addresses. The server holds a few (its cap under this
    // limit) and closes the rest at once; the player comes once it has seen them all.
    PingingFlood flood(gamePort, 400, 40, 8);
    flood.startPolling();
    ASSERT_EQ(flood.connected(), 400);
    int seen = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Settled: most closed and none more for a few polls.
            const int now = flood.endedByServer(), before = std::exchange(seen, now);
            return now >= 200 && now == before;
        },
        std::chrono::seconds(3), std::chrono::milliseconds(150)))
        << flood.endedByServer() << " of the flood closed";
    const int fds = descriptorsOf(proc.pid());
    EXPECT_LT(fds, 256);
    EXPECT_LT(threadsOf(proc.pid()), threadsBefore + 5) << "no thread per connection";

    const auto playStart = std::chrono::steady_clock::now();
    GameClient player("127.0.0.1", gamePort);
    EXPECT_TRUE(playsADrop(player)) << "the player's sign-in and drop during the flood";
    const double playMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - playStart).count();
    EXPECT_TRUE(webAnswers()) << "the web during the flood";
    std::printf("flood of %d: %d closed at once, %d descriptors of 256; sign-in and a drop %.1f ms, then the web answered\n",
                flood.connected(), flood.endedByServer(), fds, playMs);

    // The rest never asked for a player: closed once their sign-in time is up, while the
    // player (who did) keeps playing.
    EXPECT_TRUE(waitUntil([&] { return flood.endedByServer() == flood.connected(); }, std::chrono::milliseconds(kSignInMs + 3000)))
        << flood.endedByServer() << " of " << flood.connected() << " closed";
    const double floodSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
    const double floodCpu = cpuSecondsOf(proc.pid()) - cpuBefore;
    std::printf("flood reaped after %.2f s; server CPU meanwhile %.2f s\n", floodSeconds, floodCpu);
    EXPECT_LT(floodCpu, 0.5 * floodSeconds) << "CPU seconds while flooded";
    player.keyed(GameMessages::MEDAL_DROP_START, key);
    EXPECT_TRUE(player.waitFor(GameMessages::MEDAL_DROP_START, 5000)) << "the player after the flood was reaped";
    flood.stopPolling();

    // No descriptor left: the limit lowered to the lowest free one. Connections wait in the
    // listen queues; the server must not spin on the failing accepts.
    rlimit lowered{}, normal{};
    ASSERT_EQ(::prlimit(proc.pid(), RLIMIT_NOFILE, nullptr, &normal), 0);
    lowered = normal;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFreeDescriptorOf(proc.pid()));
    ASSERT_EQ(::prlimit(proc.pid(), RLIMIT_NOFILE, &lowered, nullptr), 0);
    PingingFlood waiting(gamePort, 40, 60, 4);
    std::thread webCall([&] { webPost(*env, httpPort, "GetServerInfo.php", {{"gamever", "99.0"}}); });
    const double cpuStarved = cpuSecondsOf(proc.pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double starvedCpu = cpuSecondsOf(proc.pid()) - cpuStarved;
    const int starvedFree = lowestFreeDescriptorOf(proc.pid());
    ASSERT_EQ(::prlimit(proc.pid(), RLIMIT_NOFILE, &normal, nullptr), 0);
    webCall.join();
    std::printf("out of descriptors (limit %d) for 1 s: server CPU %.2f s\n", static_cast<int>(lowered.rlim_cur), starvedCpu);
    EXPECT_GE(starvedFree, static_cast<int>(lowered.rlim_cur)) << "a descriptor was opened past the limit";
    EXPECT_LT(starvedCpu, 0.3) << "CPU seconds in one second without descriptors";

    // Descriptors back: the web and the game link serve again.
    EXPECT_TRUE(webAnswers()) << "the web once descriptors are back";
    GameClient late("127.0.0.1", gamePort);
    EXPECT_TRUE(playsADrop(late)) << "a player once descriptors are back";
    proc.kill();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
