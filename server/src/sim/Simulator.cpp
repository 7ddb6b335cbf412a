#include "sim/Simulator.h"

#include <cstdio>

namespace server {

SimulationReport simulate(const GameRules& rules, long long spins, int room, std::uint64_t seed) {
    Rng rng(seed);
    SimulationReport r;
    const std::int64_t stake = GameRules::stakeOf(room);
    std::int64_t credits = 0;
    while (r.spins < spins) {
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
        if (s.win > 0) {
            ++r.hits;
            r.spinWins += s.win;
            if (s.win > r.largestWin) r.largestWin = s.win;
        }
    }
    return r;
}

std::string SimulationReport::text() const {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "spins %lld, drops %lld\n"
                  "return to player %.4f (G-Coin paid per medal staked)\n"
                  "spin return %.4f (G-Coin won per spin credit)\n"
                  "hit rate %.4f\n"
                  "largest win %lld\n",
                  spins, drops, returnToPlayer(), spinReturn(), hitRate(), static_cast<long long>(largestWin));
    return buf;
}

}  // namespace server
