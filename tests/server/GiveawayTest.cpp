// The giveaway against the real server: entries at the table's price, every refused
// application, the closed giveaway, and draws weighted by entries.

#include <gtest/gtest.h>

#include "ServerHarness.h"
#include "config/ServerConfig.h"
#include "lobby/GiveawayFeature.h"
#include "storage/PlayerStore.h"

namespace {

using nlohmann::json;
using testing_server::Harness;

std::string code(const std::optional<json>& j) { return j ? j->value("code", std::string("<none>")) : "<transport>"; }

std::int64_t scalar(Harness& h, const std::string& sql) { return h.scalar(sql); }

// The gcoin argument is the whole stake, not a number of entries. It and the index are passed as
// text so that malformed values such as "abc" or an empty index can be sent too.
std::optional<json> apply(Harness& h, std::int64_t id, const std::string& key, const std::string& gcoin, const std::string& index) {
    return h.post("PrizesApply.php",
                  {{"uniqid", std::to_string(id)}, {"gcoin", gcoin}, {"index", index}, {"nation", ""}, {"loginkey", key}});
}

std::string waiting(Harness& h, std::int64_t id, const std::string& key) {
    auto a = h.post("GetSmsGiftCnt.php", {{"uniqid", std::to_string(id)}, {"loginkey", key}});
    return a ? a->value("givewaywait", std::string("?")) : "<transport>";
}

TEST(Giveaway, EntriesCostTheTablePriceAndEveryForgedApplicationChangesNothing) {
    Harness h;
    auto [id, key] = h.signUp("entrant");
    h.srv().store().setBalances(id, 0, 0, 20000);
    EXPECT_EQ(waiting(h, id, key), "0");

    // Prize 1 costs 5,000 G-Coin an entry.
    auto ok = apply(h, id, key, "15000", "1");
    ASSERT_EQ(code(ok), "S0");
    EXPECT_EQ((*ok)["gcoin"], "5000");
    // 15,000 at 5,000 an entry makes three rows and leaves 5,000 of the 20,000. The waiting value
    // is "1" all the same, so it is not the number of entries.
    EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM giveaway WHERE prize = 1 AND player_id = " + std::to_string(id)), 3);
    EXPECT_EQ(waiting(h, id, key), "1");

    struct Case {
        const char* gcoin;
        const char* index;
        const char* expect;
    } cases[] = {
        {"14999", "1", "E1"},   // not a whole number of entries
        {"500000", "1", "E1"},  // 100 entries
        {"0", "1", "E1"},       {"-5000", "1", "E1"}, {"1000", "4", "E1"}, {"1000", "-1", "E1"},
        {"abc", "0", "E1"},     {"1000", "", "E1"},
        {"10000", "1", "E10"},  // two entries, 5,000 G-Coin left
    };
    // 500,000 gives E1 although the balance could not cover it either, so a bad amount is reported
    // ahead of a short balance. E10 is left for a valid stake that is too large, such as 10,000
    // against the remaining 5,000.
    for (const Case& c : cases) EXPECT_EQ(code(apply(h, id, key, c.gcoin, c.index)), c.expect) << c.gcoin << "@" << c.index;
    EXPECT_EQ(code(apply(h, id, "stale", "1000", "0")), "ES");
    EXPECT_EQ(scalar(h, "SELECT gift FROM players WHERE id = " + std::to_string(id)), 5000);
    EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM giveaway"), 3);
}

TEST(Giveaway, AClosedGiveawayTakesEntriesFromStaffOnly) {
    // The second argument holds back the start, because the configuration has to be complete
    // before h.start() brings the server up.
    Harness h({}, false);
    h.config = testing_server::testConfig(h.dir->path.string());
    h.config.giveway = false;
    h.config.seedDemo = true;
    h.config.demoPassword = "demo-pass";
    ASSERT_TRUE(h.start());
    auto [id, key] = h.signUp("latecomer");
    h.srv().store().setBalances(id, 0, 0, 50000);
    // Player 3 is not signed up here: the test relies on the demo data turned on above to supply
    // this staff account, and sets a known login key for it.
    h.srv().store().setBalances(3, 0, 0, 50000);
    h.srv().store().setLoginKey(3, "staff-key");
    EXPECT_EQ(code(apply(h, id, key, "1000", "0")), "E2");
    EXPECT_EQ(code(apply(h, 3, "staff-key", "1000", "0")), "S0");
    EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM giveaway WHERE player_id = " + std::to_string(id)), 0);
    EXPECT_EQ(scalar(h, "SELECT gift FROM players WHERE id = " + std::to_string(id)), 50000);
}

TEST(Giveaway, ADrawPicksAWinnerByEntriesAndTheWinnerListShowsIt) {
    Harness h;
    auto [a, keyA] = h.signUp("threetickets");
    auto [b, keyB] = h.signUp("oneticket");
    ASSERT_EQ(code(h.post("SetUserNick.php", {{"uniqid", std::to_string(a)}, {"loginkey", keyA}, {"nickname", "Coral"}})), "S0");
    auto& store = h.srv().store();
    EXPECT_FALSE(server::GiveawayFeature::draw(store, 2, 1, h.now));  // nobody entered

    // Many rounds of three entries against one: each round's seed is fixed.
    int winsOfA = 0;
    constexpr int kRounds = 60;
    for (int round = 0; round < kRounds; ++round) {
        // At 10,000 an entry, 30,000 buys three and 10,000 buys one. Both players spend
        // everything, and setting the balances anew makes each round start alike.
        store.setBalances(a, 0, 0, 30000);
        store.setBalances(b, 0, 0, 10000);
        ASSERT_EQ(code(apply(h, a, keyA, "30000", "2")), "S0");
        ASSERT_EQ(code(apply(h, b, keyB, "10000", "2")), "S0");
        auto d = server::GiveawayFeature::draw(store, 2, 1000 + static_cast<std::uint64_t>(round), h.now);
        ASSERT_TRUE(d);
        // Exactly four in each round, so entries from earlier draws do not come back.
        EXPECT_EQ(d->entries, 4);
        EXPECT_TRUE(d->winner == a || d->winner == b);
        winsOfA += d->winner == a;
    }
    // Three entries in four suggest about 45 wins in 60. The bounds accept 31 to 59, which leaves
    // room for chance but fails if A wins no more than half the rounds or all of them.
    EXPECT_GT(winsOfA, kRounds / 2);
    EXPECT_LT(winsOfA, kRounds);
    EXPECT_EQ(waiting(h, a, keyA), "0");  // every entry has been drawn
    EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM giveaway WHERE draw_id = 0"), 0);

    // The same seed over the same entries draws the same winner.
    store.setBalances(a, 0, 0, 30000);
    ASSERT_EQ(code(apply(h, a, keyA, "30000", "0")), "S0");
    // A alone entered for prize 0, with 30 entries at 1,000 each, so the winner is A whichever
    // entry the seed picks.
    auto only = server::GiveawayFeature::draw(store, 0, 7, h.now);
    ASSERT_TRUE(only);
    EXPECT_EQ(only->winner, a);

    auto list = h.post("GetGivewayList.php", {{"uniqid", std::to_string(b)}, {"loginkey", keyB}});
    ASSERT_EQ(code(list), "S0");
    // The sixty draws of prize 2 show up as one row, and rows come in order of prize index, so
    // prize 0 is first.
    ASSERT_EQ((*list)["list"].size(), 2u);  // the last draw of prizes 0 and 2
    EXPECT_EQ((*list)["list"][0]["index"], "0");
    EXPECT_EQ((*list)["list"][0]["uniqid"], std::to_string(a));
    EXPECT_EQ((*list)["list"][0]["nick"], "Coral");
    EXPECT_EQ(code(h.post("GetGivewayList.php", {{"uniqid", std::to_string(b)}, {"loginkey", "stale"}})), "ES");
}

TEST(Giveaway, TheDrawCommandNeedsAPrizeIndex) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int index;
    } cases[] = {
        {{"giveaway", "draw", "--index", "2", "--seed", "9"}, true, 2},
        {{"giveaway", "draw"}, false, -1},
        {{"giveaway", "draw", "--index", "4"}, false, -1},
        {{"giveaway", "shuffle", "--index", "1"}, false, -1},
        {{"--index", "1"}, false, -1},
    };
    for (const Case& c : cases) {
        // A fresh configuration for each case keeps a seed parsed by one from reaching the next.
        // The prize index lands in the result, the seed in the configuration.
        server::ServerConfig cfg;
        auto r = server::parseArguments(c.args, cfg);
        EXPECT_EQ(r.ok, c.ok) << c.args.size() << " " << r.error;
        if (c.ok) {
            EXPECT_EQ(r.command, "giveaway");
            EXPECT_EQ(r.giveawayIndex, c.index);
            EXPECT_EQ(cfg.seed, 9u);
        }
    }
}

}  // namespace
