#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include "app/ClientOptions.h"
#include "app/bot/BotReport.h"
#include "app/bot/FrameStats.h"

namespace {

int parse(std::vector<std::string> args, ClientOptions& out) {
    args.insert(args.begin(), "brinewick");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return parseClientOptions(static_cast<int>(argv.size()), argv.data(), out);
}

}  // namespace

TEST(BotOptions, RoomSpinsAndPolicy) {
    ClientOptions o;
    ASSERT_EQ(parse({"--bot", "--room", "1000", "--spins", "4", "--policy", "gamble:3", "--shots", "s"}, o), 0);
    EXPECT_TRUE(o.bot);
    EXPECT_EQ(o.botRoom, 1000);
    EXPECT_EQ(o.botSpins, 4);
    EXPECT_EQ(o.botGambleCalls, 3);
    EXPECT_EQ(o.botShots, "s");
    ASSERT_EQ(parse({"--tour", "store"}, o), 0);
    EXPECT_EQ(o.botTour, "store");
    ASSERT_EQ(parse({"--policy", "take", "--tour", "economy"}, o), 0);
    EXPECT_EQ(o.botGambleCalls, 0);
    EXPECT_EQ(o.botTour, "economy");
    ASSERT_EQ(parse({"--tour", "rewards"}, o), 0);
    EXPECT_EQ(o.botTour, "rewards");
    ASSERT_EQ(parse({"--bot", "--tour", "social", "--partner"}, o), 0);
    EXPECT_EQ(o.botTour, "social");
    EXPECT_TRUE(o.botPartner);
    EXPECT_EQ(o.args, (std::vector<std::string>{"--bot", "--tour", "social", "--partner"}));  // what the partner is started with

    const std::vector<std::vector<std::string>> refused = {
        {"--room", "200"}, {"--room", "-500"}, {"--spins", "0"}, {"--policy", "gamble:0"},
        {"--policy", "gamble:6"}, {"--policy", "gamble:"}, {"--policy", "gamble:12"}, {"--policy", "keep"},
        {"--tour", "shop"},
    };
    for (const auto& args : refused) {
        ClientOptions bad;
        EXPECT_EQ(parse(args, bad), 2) << args[0] << " " << args[1];
    }
}

TEST(BotFrameStats, NearestRankPercentiles) {
    FrameStats s;
    EXPECT_EQ(s.median(), 0);
    for (int i = 100; i >= 1; --i) s.add(i);
    EXPECT_EQ(s.median(), 50);
    EXPECT_EQ(s.percentile(99), 99);
    EXPECT_EQ(s.percentile(100), 100);
    EXPECT_EQ(s.percentile(0), 1);
    FrameStats one;
    one.add(7.5);
    EXPECT_EQ(one.percentile(99), 7.5);
}

TEST(BotReport, ExitCodeNeedsEveryStepAndEqualTotals) {
    BotReport r;
    r.room = 500;
    r.policy = "take";
    EXPECT_EQ(r.exitCode(), 1);  // no totals at all is no proof
    r.client = BotTotals{100, 2, 30};
    r.server = BotTotals{100, 2, 30};
    EXPECT_EQ(r.exitCode(), 0);
    r.server->gift = 31;
    EXPECT_EQ(r.exitCode(), 1);
    r.server->gift = 30;
    r.failedStep = "enter room";
    r.failure = "timed out after 60 s";
    EXPECT_EQ(r.exitCode(), 1);

    const auto j = nlohmann::json::parse(r.jsonLine());
    EXPECT_EQ(j["failedStep"], "enter room");
    EXPECT_EQ(j["failure"], "timed out after 60 s");
    EXPECT_EQ(j["ok"], false);
    EXPECT_EQ(j["client"]["medal"], 100);
    EXPECT_TRUE(j["totalsMatch"].get<bool>());
    EXPECT_EQ(r.jsonLine().find('\n'), std::string::npos);

    // A check agrees only when the screen, the server and (when planned) the plan agree.
    r.failedStep.clear();
    r.checks = {{"sent", "9500", "9500", std::nullopt}};
    EXPECT_EQ(r.exitCode(), 0);
    r.checks.push_back({"collected", "10000", "10000", "10500"});
    EXPECT_EQ(r.exitCode(), 1);
}

// The whole road against a freshly started reference server: sign-up, lobby, one room,
// Runs scripts/bot-smoke with `env` and `args`; the bot's JSON line and the exit status.
std::pair<std::string, int> botSmoke(const std::string& env, const std::string& args) {
    const std::string cmd = std::string("BRINEWICK_BUILD='") + BRINEWICK_BUILD_DIR + "' " + env + " bash '" +
                            BRINEWICK_SOURCE_DIR + "/scripts/bot-smoke' " + args + " 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {"", -1};
    std::string out, line;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) out += buf.data();
    const int status = ::pclose(p);
    // The JSON summary is the one line that starts with '{'.
    for (std::size_t at = 0; at < out.size();) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        if (out[at] == '{') line = out.substr(at, end - at);
        at = end + 1;
    }
    return {line.empty() ? out : line, status};
}

// One wheel cycle taking each win, back, stored totals, quit.
TEST(BotSession, ShortSessionMatchesTheServersTotals) {
    const auto [line, status] = botSmoke("BOT_SPINS=1 BOT_SEED=7", "--policy take");
    ASSERT_EQ(line.rfind('{', 0), 0u) << line;
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(status, 0) << line;
    EXPECT_EQ(j["failedStep"], nullptr) << line;
    EXPECT_GE(j["spins"].get<int>(), 1);
    EXPECT_GE(j["drops"].get<int>(), 1);
    EXPECT_TRUE(j["totalsMatch"].get<bool>()) << line;
    EXPECT_EQ(j["client"], j["server"]);
    EXPECT_EQ(j["room"], 500);
    EXPECT_EQ(j["policy"], "take");
    EXPECT_GT(j["frames"].get<int>(), 0);
}

// The economy tour: what the room paid buys items through the shop, the fish goes into the
// aquarium and is sold; the balances and the aquarium agree with the server.
TEST(BotSession, EconomyTourMatchesTheServer) {
    const auto [line, status] = botSmoke("BOT_SPINS=4 BOT_SEED=7", "--tour economy");
    ASSERT_EQ(line.rfind('{', 0), 0u) << line;
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(status, 0) << line;
    EXPECT_TRUE(j["ok"].get<bool>()) << line;
    EXPECT_EQ(j["tour"], "economy");
    EXPECT_FALSE(j["bought"].empty()) << line;
    EXPECT_FALSE(j["sold"].empty()) << line;
    EXPECT_TRUE(j["aquariumMatch"].get<bool>()) << line;
    EXPECT_EQ(j["client"], j["server"]);
}

// The rewards tour: the daily wheel, an advert spin, a mission and a free-credit advert,
// each reward the client showed equal to the server's record of it.
TEST(BotSession, RewardsTourMatchesTheServersRecords) {
    const auto [line, status] = botSmoke("BOT_SEED=7", "--tour rewards");
    ASSERT_EQ(line.rfind('{', 0), 0u) << line;
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(status, 0) << line;
    EXPECT_TRUE(j["ok"].get<bool>()) << line;
    EXPECT_EQ(j["tour"], "rewards");
    ASSERT_EQ(j["rewards"].size(), 4u) << line;
    for (const auto& r : j["rewards"]) EXPECT_TRUE(r["match"].get<bool>()) << r.dump();
}

// The store tour: a coin pack bought through the shop's row and the store's sheet, then a
// giveaway entry; every figure the client shows beside the server's.
TEST(BotSession, StoreTourMatchesTheServer) {
    const auto [line, status] = botSmoke("BOT_SPINS=4 BOT_SEED=7", "--tour store");
    ASSERT_EQ(line.rfind('{', 0), 0u) << line;
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(status, 0) << line;
    EXPECT_TRUE(j["ok"].get<bool>()) << line;
    EXPECT_EQ(j["tour"], "store");
    ASSERT_GE(j["checks"].size(), 5u) << line;
    for (const auto& c : j["checks"]) EXPECT_TRUE(c["match"].get<bool>()) << c.dump();
    EXPECT_EQ(j["checks"][1]["server"], "1");  // the pack waits in the gift box
    EXPECT_EQ(j["client"], j["server"]);
}

namespace {

// One value (the columns joined by '|', the rows by ';') of a query on the kept database.
std::string sql(const std::filesystem::path& db, const std::string& query) {
    sqlite3* h = nullptr;
    std::string out;
    if (sqlite3_open_v2(db.string().c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return "no database";
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, query.c_str(), -1, &st, nullptr) == SQLITE_OK)
        for (bool first = true; sqlite3_step(st) == SQLITE_ROW; first = false) {
            if (!first) out += ";";
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                out += (c ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
        }
    else
        out = sqlite3_errmsg(h);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

}  // namespace

// The social tour: two clients on one server through friends, mail, coins, the ranking and a
// card; every check matches, and the database holds what the steps left behind.
TEST(BotSession, SocialTourMatchesTheServer) {
    const auto kept = std::filesystem::path(::testing::TempDir()) / ("social-tour-" + std::to_string(::getpid()));
    std::filesystem::remove_all(kept);
    const auto [line, status] = botSmoke("BRINEWICK_SERVER_DATA_COPY='" + kept.string() + "'", "--tour social");
    ASSERT_EQ(line.rfind('{', 0), 0u) << line;
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(status, 0) << line;
    EXPECT_TRUE(j["ok"].get<bool>()) << line;
    EXPECT_EQ(j["tour"], "social");
    ASSERT_GE(j["checks"].size(), 20u) << line;
    for (const auto& c : j["checks"]) EXPECT_TRUE(c["match"].get<bool>()) << c.dump();
    EXPECT_EQ(j["client"], j["server"]);
    ASSERT_TRUE(j["players"].is_object()) << line;

    const auto db = kept / "brinewick.db";
    const std::string a = std::to_string(j["players"]["A"].get<std::int64_t>()), b = std::to_string(j["players"]["B"].get<std::int64_t>());
    EXPECT_EQ(sql(db, "SELECT medal FROM players WHERE id=" + a), "9500");
    EXPECT_EQ(sql(db, "SELECT medal FROM players WHERE id=" + b), "10500");
    // The one gift: from A, 500 C-Coin, taken once.
    EXPECT_EQ(sql(db, "SELECT from_id, kind, amount, taken FROM gifts WHERE to_id=" + b), a + "|ccoin|500|1");
    EXPECT_EQ(sql(db, "SELECT COUNT(*) FROM mail WHERE to_id=" + b), "0");
    EXPECT_EQ(sql(db, "SELECT COUNT(*) FROM friends WHERE player_id IN (" + a + "," + b + ") OR friend_id IN (" + a + "," + b + ")"), "0");
    EXPECT_GT(std::stoi(sql(db, "SELECT COUNT(*) FROM players WHERE nick IS NOT NULL")), 10);  // the ranking had more than a page
    std::filesystem::remove_all(kept);
}
