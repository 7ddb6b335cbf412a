// A flood of game connections against the real server binary run under a lowered
// descriptor limit: the server holds its connection count below the limit, costs no thread
// per connection, and meanwhile a player signs in over the web and plays.

#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include "ServerProcess.h"
#include "core/Global.h"
#include "crypto/Envelope.h"
#include "server/ServerHarness.h"

namespace {

using testing_server::GameClient;

int countOf(const std::string& folder) {
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
}

int threadsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

TEST(GameLinkFlood, ThreeHundredConnectionsUnderA512DescriptorLimit) {
    const auto dir = std::filesystem::temp_directory_path() / ("bw-flood-" + std::to_string(::getpid()) + "-" +
                                                               std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const int httpPort = faults::freePort(), gamePort = faults::freePort();
    faults::ServerProcess proc(dir, httpPort, gamePort, 512);
    ASSERT_TRUE(proc.start());
    auto env = server::Envelope::fromKeyFile(BRINEWICK_SOURCE_DIR "/content/resources/key.txt");
    ASSERT_TRUE(env);
    auto post = [&](const std::string& endpoint, const nlohmann::json& body) -> nlohmann::json {
        httplib::Client cli("127.0.0.1", httpPort);
        cli.set_read_timeout(5, 0);
        auto res = cli.Post(("/Brinewick/" + endpoint).c_str(), httplib::Params{{"json", env->seal(body.dump())}});
        if (!res || res->status != 200) return nlohmann::json::object();
        auto plain = env->open(res->body);
        return plain ? nlohmann::json::parse(*plain, nullptr, false) : nlohmann::json::object();
    };

    // Every listener runs once the web answers (it starts after the game port).
    bool webUp = false;
    for (int i = 0; i < 500 && !webUp; ++i) {
        webUp = post("GetServerInfo.php", {{"gamever", "99.0"}}).value("code", "") == "S0";
        if (!webUp) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(webUp);
    const int threadsBefore = threadsOf(proc.pid());
    // 300 silent connections from five addresses (the server's cap here is 128 in all).
    std::vector<std::unique_ptr<GameClient>> flood;
    for (int i = 0; i < 300; ++i)
        flood.push_back(std::make_unique<GameClient>("127.0.0.1", gamePort, "127.0.0." + std::to_string(20 + i % 5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::printf("server under the flood: %d threads (%d before), %d descriptors\n", threadsOf(proc.pid()), threadsBefore,
                countOf("/proc/" + std::to_string(proc.pid()) + "/fd"));
    const int fds = countOf("/proc/" + std::to_string(proc.pid()) + "/fd");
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

}  // namespace
