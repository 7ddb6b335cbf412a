#pragma once
// What one bot session counted and the one-line JSON summary it prints.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct BotTotals {
    std::int64_t medal = 0;
    std::int64_t spin = 0;
    std::int64_t gift = 0;
    bool operator==(const BotTotals&) const = default;
};

struct BotReport {
    int room = 0;
    std::string policy;
    int spins = 0;
    int wins = 0;
    int gamblesWon = 0;
    int gamblesLost = 0;
    int drops = 0;
    bool outOfMedals = false;        // the room was left early: no medals for a drop
    std::optional<BotTotals> client;  // shown by the client when it left the room
    std::optional<BotTotals> server;  // stored by the server, asked for afterwards
    std::size_t frames = 0;
    double frameMedianMs = 0;
    double frameP99Ms = 0;
    double seconds = 0;
    // --tour economy: what the bot bought, placed and sold through the screens, and whether
    // the server's aquarium is the one the lobby shows.
    std::string tour;
    std::vector<std::string> bought, placed, sold;
    std::optional<bool> aquariumMatch;
    // --tour store and social: each step's figure as the client shows it beside the server's,
    // and (where the tour knows it beforehand) the figure both must show.
    struct Check {
        std::string step;
        std::string client;
        std::string server;
        std::optional<std::string> expected;
        bool operator==(const Check&) const = default;
        bool match() const { return client == server && (!expected || client == *expected); }
    };
    std::vector<Check> checks;
    // --tour social: the ids of players A (the leader) and B (its partner).
    std::optional<std::pair<std::int64_t, std::int64_t>> players;
    std::string failedStep;           // empty when every step finished in time
    std::string failure;              // why that step failed

    bool totalsMatch() const { return client && server && *client == *server; }
    // 0 when every step finished, the totals agree (and a tour's aquarium and checks too), else 1.
    bool checksMatch() const {
        for (const Check& c : checks)
            if (!c.match()) return false;
        return true;
    }
    int exitCode() const { return failedStep.empty() && totalsMatch() && aquariumMatch.value_or(true) && checksMatch() ? 0 : 1; }
    // One line of JSON, no trailing newline.
    std::string jsonLine() const;
};
