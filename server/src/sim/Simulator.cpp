/*
 * Estimates the game's return by playing it with a seeded generator. simulate() earns spin credits
 * with medal drops, spends them on spins, passes each win through the gamble when the policy asks
 * for it, and sums everything in a SimulationReport, whose methods turn the sums into rates and
 * text.
 */
#include "sim/Simulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace server {

// Exactly one character may follow the prefix, so "gamble:12" is refused by its length and
// "gamble:0" or "gamble:x" by the range check.
std::optional<GamblePolicy> GamblePolicy::parse(const std::string& text) {
    if (text == "take") return GamblePolicy{};
    const std::string prefix = "gamble:";
    if (text.size() != prefix.size() + 1 || text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const int k = text.back() - '0';
    if (k < 1 || k > GameRules::kWupCalls) return std::nullopt;
    return GamblePolicy{k};
}

std::string GamblePolicy::name() const { return calls == 0 ? "take" : "gamble:" + std::to_string(calls); }

namespace {

// What the gamble pays for `win` under `calls` (the server's rules: doubling, the fifth
// right call pays the jackpot multiple of the win brought in).
std::int64_t gamble(const GameRules& rules, std::int64_t win, int calls, Rng& rng) {
    std::int64_t held = win;
    for (int right = 0; right < calls; ++right) {
        const int call = static_cast<int>(rng() & 1) + 1;  // big or small alike
        if (!rules.drawWup(call, right, rng).right) return 0;
        // The last call replaces the doubling: a win of 100 holds 1600 after four right calls,
        // then the fifth pays 100 * kWupJackpot.
        if (right + 1 == GameRules::kWupCalls) return win * GameRules::kWupJackpot;
        held *= 2;
    }
    return held;
}

}  // namespace

SimulationReport simulate(const GameRules& rules, long long spins, int room, std::uint64_t seed, GamblePolicy policy) {
    // One generator feeds drops, spins and gamble calls, so a run repeats with the same arguments,
    // but another policy shifts the draws after the first win.
    Rng rng(seed);
    SimulationReport r;
    const std::int64_t stake = GameRules::stakeOf(room);
    std::int64_t credits = 0;
    while (r.spins < spins) {
        // Drops repeat until the credits cover one stake; what is left over carries to the next
        // spin.
        if (credits < stake) {
            GameRules::Drop d = rules.drawDrop(room, rng);
            ++r.drops;
            r.medalsStaked += stake;
            r.beltGift += d.gift;
            credits += d.spin;
            continue;
        }
        credits -= stake;
        r.spinCreditsUsed += stake;
        GameRules::Spin s = rules.drawSpin(room, rng);
        ++r.spins;
        if (s.win <= 0) continue;
        ++r.hits;
        std::int64_t taken = s.win;
        if (policy.calls > 0) {
            ++r.gambles;
            taken = gamble(rules, s.win, policy.calls, rng);
            r.gambledIn += s.win;
            r.gambledOut += taken;
        }
        r.spinWins += taken;
        r.takenSquares += double(taken) * double(taken);
        if (taken > r.largestWin) r.largestWin = taken;
    }
    return r;
}

double SimulationReport::returnStandardError() const {
    if (spins < 2 || medalsStaked == 0) return 0;
    const double mean = double(spinWins) / double(spins);
    // With wins of 20, 0, 0 and 0 the mean is 5 and the variance 400 / 4 - 25 = 75; max() keeps a
    // rounding error below zero away from the square root.
    const double variance = std::max(0.0, takenSquares / double(spins) - mean * mean);
    return std::sqrt(variance * double(spins)) / double(medalsStaked);
}

std::string SimulationReport::text() const {
    char buf[640];
    std::snprintf(buf, sizeof buf,
                  "spins %lld, drops %lld\n"
                  "return to player %.4f +- %.4f (G-Coin paid per medal staked, one standard error)\n"
                  "spin return %.4f (G-Coin taken per spin credit)\n"
                  "gamble return %.4f (paid per G-Coin gambled, %lld gambles)\n"
                  "hit rate %.4f\n"
                  "largest win %lld\n",
                  spins, drops, returnToPlayer(), returnStandardError(), spinReturn(), gambleReturn(), gambles, hitRate(),
                  static_cast<long long>(largestWin));
    return buf;
}

}  // namespace server
