#pragma once
// Plays drops and spins through the same rules and the same balance rules as the game
// server, without sockets or storage, and measures the return to player under a way of
// handling wins: take each one, or gamble it for up to K calls and take what is left.

#include <cstdint>
#include <optional>
#include <string>

#include "game/GameRules.h"

namespace server {

struct GamblePolicy {
    int calls = 0;  // 0: take every win; K: gamble until K right calls (5: to the jackpot), then take

    // "take" or "gamble:K" with K 1..5; nullopt for anything else.
    static std::optional<GamblePolicy> parse(const std::string& text);
    std::string name() const;
};

struct SimulationReport {
    long long spins = 0;
    long long drops = 0;
    long long hits = 0;
    long long gambles = 0;
    std::int64_t medalsStaked = 0;
    std::int64_t beltGift = 0;
    std::int64_t spinCreditsUsed = 0;
    std::int64_t spinWins = 0;     // what the player took from spins, after any gamble
    std::int64_t gambledIn = 0;    // wins brought into the gamble
    std::int64_t gambledOut = 0;   // what the gamble paid for them
    std::int64_t largestWin = 0;
    double takenSquares = 0;       // sum over spins of (G-Coin taken)^2, for the spread

    // Standard error of returnToPlayer() from the spread of what the spins paid.
    double returnStandardError() const;

    double returnToPlayer() const { return medalsStaked ? double(beltGift + spinWins) / double(medalsStaked) : 0; }
    double spinReturn() const { return spinCreditsUsed ? double(spinWins) / double(spinCreditsUsed) : 0; }
    double gambleReturn() const { return gambledIn ? double(gambledOut) / double(gambledIn) : 0; }
    double hitRate() const { return spins ? double(hits) / double(spins) : 0; }
    std::string text() const;
};

// Drops medals until `spins` spins have been played in `room`; wins are handled by `policy`.
SimulationReport simulate(const GameRules& rules, long long spins, int room, std::uint64_t seed,
                          GamblePolicy policy = {});

}  // namespace server
