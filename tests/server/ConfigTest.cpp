/*
 * Checks server::parseArguments, which fills a ServerConfig from an argument list and, with
 * --config, a JSON file, and returns success, an error text and the command. One test covers
 * flags, refusals and the simulate command; the other rewrites one temporary file and checks how
 * file and flags combine. Each parse gets a fresh config, so no value carries over between cases.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ServerHarness.h"
#include "config/ServerConfig.h"

namespace {

TEST(Config, FlagsOverrideDefaultsAndBadValuesAreRefused) {
    server::ServerConfig c;
    auto r = server::parseArguments({"--http-port", "9191", "--game-hosts", "127.0.0.1:7100,127.0.0.2:7101", "--rtp", "0.9",
                                     "--maintenance", "--min-version", "7.1", "--data", "/tmp/x"},
                                    c);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(c.httpPort, 9191);
    ASSERT_EQ(c.gameHosts.size(), 2u);
    EXPECT_EQ(c.gameHosts[1].host, "127.0.0.2");
    EXPECT_EQ(c.gameHosts[1].port, 7101);
    EXPECT_DOUBLE_EQ(c.rtp, 0.9);
    EXPECT_TRUE(c.maintenance);
    EXPECT_EQ(c.minVersion, "7.1");
    EXPECT_EQ(c.resolvedDataDir(), "/tmp/x");

    // Each list must fail on its own. "--spins" is refused here but accepted below, where simulate
    // comes first.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--http-port"}, {"--http-port", "abc"}, {"--game-hosts", "nohost"}, {"--game-hosts", "h:99999"},
             {"--rtp", "-1"}, {"--bogus"}, {"--spins", "5"}, {"simulate", "--room", "7"}, {"--web-read-deadline", "0"},
             {"--web-per-address", "x"}, {"--web-connections"}, {"--game-sign-in-ms", "5"}, {"--game-per-address", "0"}}) {
        server::ServerConfig d;
        EXPECT_FALSE(server::parseArguments(bad, d).ok) << bad[0];
    }
    server::ServerConfig s;
    auto sim = server::parseArguments({"simulate", "--spins", "1000", "--room", "2"}, s);
    ASSERT_TRUE(sim.ok);
    EXPECT_EQ(sim.command, "simulate");
    EXPECT_EQ(sim.simSpins, 1000);
    EXPECT_EQ(sim.simRoom, 2);
}

TEST(Config, ConfigFileThenFlags) {
    testing_server::TempDir dir;
    auto path = (dir.path / "server.json").string();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before parseArguments opens the file.
    std::ofstream(path) << R"({"httpPort": 9300, "rtp": 0.92, "gameHosts": "127.0.0.1:7300", "webReadDeadlineSeconds": 4,
                                "maxWebConnectionsPerAddress": 8, "signInTimeoutMs": 3000})";
    server::ServerConfig c;
    ASSERT_TRUE(server::parseArguments({"--config", path, "--http-port", "9301", "--web-per-address", "9",
                                        "--game-connections", "500"}, c).ok);
    EXPECT_EQ(c.signInTimeoutMs, 3000);
    EXPECT_EQ(c.maxGameConnections, 500);
    // Set in both places, the flag wins: 9300 in the file gives way to 9301, while rtp keeps the
    // file's 0.92.
    EXPECT_EQ(c.httpPort, 9301);
    EXPECT_DOUBLE_EQ(c.rtp, 0.92);
    ASSERT_EQ(c.gameHosts.size(), 1u);
    EXPECT_EQ(c.webReadDeadlineSeconds, 4);
    EXPECT_EQ(c.maxWebConnectionsPerAddress, 9);
    // Opening for output truncates, so the zero is now the file's only setting.
    std::ofstream(path) << R"({"webIdleSeconds": 0})";
    server::ServerConfig e;
    EXPECT_FALSE(server::parseArguments({"--config", path}, e).ok) << "out of range";
    std::ofstream(path) << "not json";
    server::ServerConfig d;
    EXPECT_FALSE(server::parseArguments({"--config", path}, d).ok);
}

}  // namespace
