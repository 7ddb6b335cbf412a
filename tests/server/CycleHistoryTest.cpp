// The recorded cycles over the real game link and web API: the last fifty are kept, each
// holds the spin answer exactly as sent and what the take paid, and only the player's own
// key reads them.
#include <gtest/gtest.h>

#include "ServerHarness.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "game/CycleHistory.h"
#include "storage/Database.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"

namespace {

using namespace GameMessages;
using testing_server::GameClient;
using testing_server::Harness;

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

}  // namespace
