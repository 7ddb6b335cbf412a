/*
 * Turns one session's counts into a single line of JSON: a fixed set of keys first, then the
 * failure text and the tour's own keys when there are any. The library's default object keeps its
 * keys sorted, so the printed order is alphabetical, not the order in which they are added here.
 */
#include "app/bot/BotReport.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace {

// Totals that were never obtained print as null, which keeps them apart from real zeros.
nlohmann::json totalsJson(const std::optional<BotTotals>& t) {
    if (!t) return nullptr;
    return {{"medal", t->medal}, {"spin", t->spin}, {"gift", t->gift}};
}

// Keeps three decimals, so 16.66667 becomes 16.667; jsonLine() uses it for the seconds too.
double rounded(double ms) { return std::round(ms * 1000.0) / 1000.0; }

}  // namespace

std::string BotReport::jsonLine() const {
    nlohmann::json j{
        {"ok", exitCode() == 0},
        {"room", room},
        {"policy", policy},
        {"spins", spins},
        {"wins", wins},
        {"gamblesWon", gamblesWon},
        {"gamblesLost", gamblesLost},
        {"drops", drops},
        {"outOfMedals", outOfMedals},
        {"client", totalsJson(client)},
        {"server", totalsJson(server)},
        {"totalsMatch", totalsMatch()},
        {"frames", frames},
        {"frameMs", {{"median", rounded(frameMedianMs)}, {"p99", rounded(frameP99Ms)}}},
        {"seconds", rounded(seconds)},
        {"failedStep", failedStep.empty() ? nlohmann::json(nullptr) : nlohmann::json(failedStep)},
    };
    if (!failure.empty()) j["failure"] = failure;
    if (!tour.empty()) {
        j["tour"] = tour;
        if (tour == "economy") {
            j["bought"] = bought;
            j["placed"] = placed;
            j["sold"] = sold;
        }
        // Unset prints as false here, while exitCode() takes unset as no objection.
        if (tour == "economy") j["aquariumMatch"] = aquariumMatch.value_or(false);
        if (tour == "store" || tour == "social") {
            j["checks"] = nlohmann::json::array();
            for (const Check& c : checks) {
                nlohmann::json one{{"step", c.step}, {"client", c.client}, {"server", c.server}, {"match", c.match()}};
                // The key is left out when there was no figure to expect.
                if (c.expected) one["expected"] = *c.expected;
                j["checks"].push_back(std::move(one));
            }
        }
        if (players) j["players"] = {{"A", players->first}, {"B", players->second}};
    }
    // Replace broken UTF-8 (e.g. a server text cut short) instead of throwing.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
