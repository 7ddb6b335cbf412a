#pragma once
// The game server's decision for one spin, as the spin answer (type 5) delivers it.
// Held by value in the wheel panel; the play scene keeps its own presentation data
// (score-list rows found per line, started cell animators) beside it.

#include <array>
#include <cstdint>
#include <vector>

struct WheelResult {
    std::vector<int> wheel;          // wheel-data key per reel, reel order (4 entries after a spin)
    std::vector<int> reel;           // stop position per reel: cell that ends in the centre row
    int eventFlag = 0;               // Global::EVENT_FLAG; no message fills it
    int cycleIdx = 0;                // kept only
    int evtChgOpt = 0;               // nIndex of the EventOption row naming the event
    int evtChgInfo = -1;             // index into Global::evtChgFileInfoOpt, -1 = no event
    int richFlag = 0;                // Global::RICH_FLAG: 0 none, 1 ok, 2 fault
    int cardType = 0;                // Global::COLLECT_TYPE; no message fills it
    std::uint8_t cardNum = 0;        // no message fills it
    std::array<std::uint8_t, 3> scoreLine{};  // 1 = row wins; 0 upper, 1 centre, 2 lower
    std::int64_t resultScore = 0;    // win amount; 0 once the cycle is settled
    std::int64_t resultScoreBak = 0; // same amount, kept for the rich bonus
    std::int64_t userGift = 0;       // kept only
};
