#pragma once
// What a stay in a room has done to the balances, summed from the server's answers: every
// fall of the medals reported is medals dropped, every rise medals won; the same for G-Coin.
// The first report is the baseline. Main thread only.

#include <cstdint>
#include <optional>

struct SessionTotals {
    std::int64_t medalsDropped = 0;
    std::int64_t medalsWon = 0;
    std::int64_t gcoinWon = 0;
    std::int64_t gcoinSpent = 0;

    // Balances as an answer reported them.
    void observe(std::int64_t medals, std::int64_t gcoin);
    // Won minus spent, both currencies together (one G-Coin buys one C-Coin).
    std::int64_t net() const { return medalsWon + gcoinWon - medalsDropped - gcoinSpent; }

private:
    std::optional<std::int64_t> lastMedals_;
    std::optional<std::int64_t> lastGcoin_;
};
