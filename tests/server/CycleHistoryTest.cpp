// The recorded cycles over the real game link and web API: the last fifty are kept, each
// holds the spin answer exactly as sent and what the take paid, and only the player's own
// key reads them.
#include <gtest/gtest.h>

#include "ServerHarness.h"
#include "StoreBackends.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "game/CycleHistory.h"
#include "storage/Database.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"

namespace {

using namespace GameMessages;
using testing_server::GameClient;
using testing_server::Harness;
using testing_server::Backend;

TEST(CycleHistoryApi, KeepsTheLastFiftyCyclesAsDecided) {
    Harness h;
    const auto& ep = h.srv().gameEndpoints();
    GameClient c(ep[0].host, ep[0].port);
    auto [id, key] = h.signUp("historian");
    h.srv().store().setBalances(id, 100 * 80, 10000, 0);
    c.getUserData(id, 0);
    ASSERT_TRUE(c.waitFor(GET_USERDATA));

    std::vector<std::string> sent;  // each spin answer as it came
    std::vector<std::int64_t> wins;
    for (int i = 0; i < 75; ++i) {
        c.keyed(WHEEL_SPIN, key);
        auto msg = c.waitFor(WHEEL_SPIN);
        ASSERT_TRUE(msg);
        WheelSpinAnswer a;
        ASSERT_TRUE(decode(*msg, a));
        sent.emplace_back(msg->begin(), msg->end());
        wins.push_back(a.resultScore);
        c.keyed(TAKE, key);
        ASSERT_TRUE(c.waitFor(TAKE));
    }

    {
        // Old rows go in steps: past the fifty, never more than one step's worth is stored.
        auto db = h.srv().store().pool().lease();
        server::Statement& n = db->prepare("SELECT COUNT(*) FROM cycle_history WHERE player_id=?");
        n.bind(1, id);
        ASSERT_TRUE(n.step());
        EXPECT_GE(n.columnInt(0), server::CycleHistory::kKept);
        EXPECT_LT(n.columnInt(0), server::CycleHistory::kKept + server::CycleHistory::kTrimEvery);
        n.reset();
    }

    auto list = h.post("GetCycleHistory.php", {{"uniqid", std::to_string(id)}, {"loginkey", key}});
    ASSERT_TRUE(list);
    ASSERT_EQ(list->value("code", ""), "S0");
    const auto& rows = (*list)["history"];
    ASSERT_EQ(rows.size(), 50u) << "trimmed to the newest fifty";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t cycle = sent.size() - 1 - i;  // newest first
        const auto raw = Global::Base64Decode(rows[i]["detail"]["spin"].get<std::string>());
        ASSERT_TRUE(raw);
        EXPECT_EQ(*raw, sent[cycle]) << "row " << i;
        EXPECT_EQ(rows[i]["win"], std::to_string(wins[cycle]));
        EXPECT_EQ(rows[i]["taken"], std::to_string(wins[cycle])) << "the take paid the win";
        EXPECT_EQ(rows[i]["stake"], "100");
    }

    for (const auto& forged : {nlohmann::json{{"uniqid", std::to_string(id)}, {"loginkey", "not-the-key"}},
                               nlohmann::json{{"uniqid", std::to_string(id)}}, nlohmann::json::object()}) {
        auto refused = h.post("GetCycleHistory.php", forged);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->value("code", ""), "ES") << forged.dump();
        EXPECT_FALSE(refused->contains("history"));
    }
}

class CycleRecords : public testing_server::StoreBackendTest {};
INSTANTIATE_TEST_SUITE_P(Backends, CycleRecords, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         testing_server::backendName);

TEST_P(CycleRecords, TheTakeSetsTheBalancesAfterWhateverShapeTheRowHas) {
    // The take rewrites only the balances after and the amount taken; every other part of the
    // row stays as it was, whether the row is as the spin wrote it, rewritten by a double-up
    // call, or of a shape of its own (older or hand-made rows). Both ways a take is recorded:
    // the history's own call, and the store's take of a win owed asked to record the cycle
    // (on PostgreSQL in the credit's own statement), as the game server takes.
    testing_server::StoreLocation where(GetParam());
    server::DatabasePool pool(where.location(), 4);
    server::PlayerStore store(pool, 0);
    server::CycleHistory history(store);
    const auto id = store.createAccount("recorder", "h", "r@x.com", 0);
    ASSERT_TRUE(id);
    store.setBalances(*id, 100000, 7, 3);
    WheelSpinAnswer answer;
    answer.wheel = {1, 2, 3, 4};
    answer.resultScore = 40;
    const server::CycleHistory::Balances before{500, 7, 3}, after{400, 7, 3}, taken{400, 7, -43};
    const std::vector<std::pair<const char*, std::string>> shapes = {
        {"as spun", ""},
        {"after a double-up call", "gamble"},
        {"spaced, after not first", R"({ "spin": "AAA", "after" : {"spin": 1, "medal": 2, "gift": 3}, "note": "}" })"},
        {"after not an object", R"({"after":[1,2,3],"spin":"AAA"})"},
        {"a brace in a text of the balances", R"({"after":{"note":"x}y","spin":1},"spin":"AAA"})"},
        {"a fraction among the balances", R"({"after":{"gift":1.5,"medal":2,"spin":3},"spin":"AAA"})"},
    };
    for (const bool viaStore : {false, true}) {
        for (const auto& [name, shape] : shapes) {
            const std::string label = std::string(viaStore ? "store's take, " : "history's take, ") + name;
            store.writes().run([&](server::Database& db) {
                if (viaStore) {
                    ASSERT_TRUE(store.spin(db, *id, 100, 80, false));  // a win of 80 owed
                }
                history.spin(db, *id, 1, 100, answer, before, after, 1000);
            });
            if (shape == "gamble") {
                history.gamble(*id, 1, 9, true, 80);
            } else if (!shape.empty()) {
                store.writes().run([&](server::Database& db) {
                    db.prepare("UPDATE cycle_history SET detail = ? WHERE player_id = ?").bind(1, shape).bind(2, *id).exec();
                });
            }
            const auto was = history.list(*id).front();
            server::CycleHistory::Balances balancesAfter = taken;
            bool recordedByStore = false;
            if (viaStore) {
                const std::int64_t gift = store.take(
                    *id,
                    [&](server::Database& db, const server::PlayerStore::Taken& t) {
                        if (t.paid > 0 && !t.cycleRecorded) history.take(db, *id, t.paid, {t.spin, t.medal, t.gift});
                        balancesAfter = {t.spin, t.medal, t.gift};
                        recordedByStore = t.cycleRecorded;
                    },
                    true, true);
                // The rows the server writes are recorded by the credit's statement itself.
                EXPECT_EQ(recordedByStore, GetParam() == Backend::PostgreSQL && (shape.empty() || shape == "gamble")) << label;
                EXPECT_EQ(gift, balancesAfter.gift) << label;
                EXPECT_EQ(store.get(*id)->gift, gift) << label;
            } else {
                history.take(*id, 80, taken);
            }
            const auto row = history.list(*id).front();
            EXPECT_EQ(row.taken, 80) << label;
            auto want = nlohmann::json::parse(was.detail);
            want["after"] = {{"spin", balancesAfter.spin}, {"medal", balancesAfter.medal}, {"gift", balancesAfter.gift}};
            EXPECT_EQ(nlohmann::json::parse(row.detail), want) << label << ": " << row.detail;
            EXPECT_EQ(row.win, was.win) << label;
        }
    }
}

}  // namespace
