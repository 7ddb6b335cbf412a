#pragma once
// Plays drops and spins through the same rules and the same balance rules as the game
// server, without sockets or storage, and measures the return to player.

#include <cstdint>
#include <string>

#include "game/GameRules.h"

namespace server {

struct SimulationReport {
    long long spins = 0;
    long long drops = 0;
    long long hits = 0;
    std::int64_t medalsStaked = 0;
    std::int64_t beltGift = 0;
    std::int64_t spinCreditsUsed = 0;
    std::int64_t spinWins = 0;
    std::int64_t largestWin = 0;

    double returnToPlayer() const { return medalsStaked ? double(beltGift + spinWins) / double(medalsStaked) : 0; }
    double spinReturn() const { return spinCreditsUsed ? double(spinWins) / double(spinCreditsUsed) : 0; }
    double hitRate() const { return spins ? double(hits) / double(spins) : 0; }
    std::string text() const;
};

// Drops medals until `spins` spins have been played in `room`; every win is taken.
SimulationReport simulate(const GameRules& rules, long long spins, int room, std::uint64_t seed);

}  // namespace server
