// The double-up cannot beat the house: however a player handles wins (take them, or gamble
// them for one to five calls), the machine returns its setting. Plays a seeded million spins
// per room and policy through the simulator (the server's own rules, no sockets). Gambling
// every win to the fifth call spreads the return widely (over a million spins its standard
// error is about 0.7 to 1 %), so there the bound is three standard errors of the run itself
// as well as the 1 %; every other policy must land within 1 %.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "ServerHarness.h"
#include "game/MachineTables.h"
#include "sim/Simulator.h"

namespace {

// The sanitizer build plays a tenth of the spins (it runs several times slower) and then
// bounds every policy by three standard errors of its run as well.
#if defined(__SANITIZE_ADDRESS__)
constexpr long long kSpins = 100000;
constexpr bool kFewerSpins = true;
#else
constexpr long long kSpins = 1000000;
constexpr bool kFewerSpins = false;
#endif

server::MachineTables shippedTables() {
    server::MachineTables tables;
    std::string error;
    EXPECT_TRUE(tables.load(testing_server::sourceDir() + "/content/tables",
                            testing_server::sourceDir() + "/content/resources/Table/BeltList.txt", error))
        << error;
    return tables;
}

TEST(GambleReturn, EveryPolicyOfEveryRoomReturnsTheSetting) {
    const server::MachineTables tables = shippedTables();
    constexpr double kSetting = 0.95;
    const server::GameRules rules(tables, kSetting);
    struct Case {
        int room;
        server::GamblePolicy policy;
        server::SimulationReport report;
    };
    std::vector<Case> cases;
    for (int room = 0; room < 4; ++room)
        for (int calls = 0; calls <= server::GameRules::kWupCalls; ++calls) cases.push_back({room, {calls}, {}});
    // The cases are independent: spread over a few threads to keep the test quick.
    const unsigned workers = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back([&, w] {
            for (std::size_t i = w; i < cases.size(); i += workers)
                cases[i].report = server::simulate(rules, kSpins, cases[i].room, 1000 + i, cases[i].policy);
        });
    for (auto& t : pool) t.join();
    for (const Case& c : cases) {
        const double rtp = c.report.returnToPlayer();
        const double bound = std::max(0.01 * kSetting, c.policy.calls >= 4 || kFewerSpins ? 3 * c.report.returnStandardError() : 0.0);
        EXPECT_LT(std::abs(rtp - kSetting), bound)
            << "room " << c.room << ", " << c.policy.name() << ": " << rtp << " (gamble " << c.report.gambleReturn() << ")";
        if (c.policy.calls > 0) {
            EXPECT_GT(c.report.gambles, kSpins / 10);
        }
    }
}

TEST(GambleReturn, EachCallIsFairAndTheJackpotCallIsPricedForFifty) {
    // Per call: the chance the server deals a right call, by right calls already made.
    for (int right = 0; right < 4; ++right) EXPECT_DOUBLE_EQ(server::GameRules::wupRightChance(right), 0.5);
    EXPECT_DOUBLE_EQ(server::GameRules::wupRightChance(4) * 50, 16.0);  // 16x held becomes 50x, worth 16x
    const server::MachineTables tables = shippedTables();
    const server::GameRules rules(tables, 0.95);
    server::Rng rng(99);
    for (int right = 0; right <= 4; ++right) {
        int rights = 0;
        const int n = 200000;
        for (int i = 0; i < n; ++i) {
            const int call = 1 + i % 2;
            auto card = rules.drawWup(call, right, rng);
            // The card shown always agrees with the result: 1..6 small, 8..13 big, never 7.
            ASSERT_TRUE(card.card >= 1 && card.card <= 13 && card.card != 7) << card.card;
            ASSERT_EQ(card.right, call == 1 ? card.card >= 8 : card.card <= 6);
            rights += card.right;
        }
        EXPECT_NEAR(double(rights) / n, server::GameRules::wupRightChance(right), 0.005) << right;
    }
}

TEST(GambleReturn, SimulatePolicyNamesParse) {
    struct Case {
        const char* text;
        int calls;  // -1: refused
    };
    const Case cases[] = {{"take", 0}, {"gamble:1", 1}, {"gamble:5", 5}, {"gamble:0", -1},
                          {"gamble:6", -1}, {"gamble:", -1}, {"gamble:12", -1}, {"bet", -1}};
    for (const Case& c : cases) {
        auto p = server::GamblePolicy::parse(c.text);
        EXPECT_EQ(p ? p->calls : -1, c.calls) << c.text;
    }
}

}  // namespace
