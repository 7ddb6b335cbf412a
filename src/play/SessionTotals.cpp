/*
 * Adds each change between reports to a growing sum, rises and falls apart: medals of 1000, 900,
 * 950 give 100 dropped and 50 won.
 */
#include "play/SessionTotals.h"

namespace {

void account(std::optional<std::int64_t>& last, std::int64_t now, std::int64_t& rose, std::int64_t& fell) {
    if (last) {
        if (now > *last) rose += now - *last;
        else fell += *last - now;
    }
    last = now;
}

}  // namespace

void SessionTotals::observe(std::int64_t medals, std::int64_t gcoin) {
    account(lastMedals_, medals, medalsWon, medalsDropped);
    account(lastGcoin_, gcoin, gcoinWon, gcoinSpent);
}
