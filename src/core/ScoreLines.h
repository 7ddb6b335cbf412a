#pragma once
// The wheel's line search: which cells of a winning row make the win, the run length,
// the symbol and the row's score-list record. Pure: the client presents with it and the
// server pays with it, so both always agree.
//
// Cells are numbered 0..11: row c / 4 (0 lower, 1 centre, 2 upper), reel c % 4.
// A row is matched against the score board walking from the last table row to the first;
// -1 in a board row matches any picture. The forward match reads the row left to right,
// the reverse match right to left; a run of 4 forward ends the search.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/OrderedMap.h"
#include "core/TableRecords.h"

namespace ScoreLines {

using Grid = std::array<int, 12>;

// Picture ids of the 12 visible cells for the given wheel keys and stop positions; ring
// positions wrap with each strip's length. nullopt when a key is missing, a strip is empty
// or fewer than 4 wheels/stops are given.
std::optional<Grid> pictureGrid(const OrderedMap<int, WheelData>& wheels, const std::vector<int>& wheel,
                                const std::vector<int>& reel);

bool check(const ScoreBoard& board, const Grid& pictures, int pos);
bool checkReverse(const ScoreBoard& board, const Grid& pictures, int pos);

// The result of matching one row.
struct RowMatch {
    Grid anim;                         // ring position per cell, -1 = not animated
    ScoreList record;                  // the row's record (the reverse one when both); slLine -1 = none
    std::optional<ScoreList> forward;  // record of the left-aligned run
    std::optional<ScoreList> reverse;  // record of the right-aligned run
};

// Ring length per reel (the strip length of each wheel key), used to wrap positions.
using RingSizes = std::array<int, 4>;

RowMatch makeLineAnimationIndex(const Grid& pictures, int pos, const std::vector<int>& reel, const RingSizes& rings,
                                const OrderedMap<int, ScoreBoard>& board, const OrderedMap<int, ScoreList>& list);

// The whole presentation: scoreLine uses the wheel result's order (0 upper, 1 centre,
// 2 lower); scoreList is indexed 0 lower, 1 centre, 2 upper.
struct Presentation {
    Grid anim;
    std::array<ScoreList, 3> scoreList;
};
Presentation getAnimationIndex(const Grid& pictures, const std::array<std::uint8_t, 3>& scoreLine,
                               const std::vector<int>& reel, const RingSizes& rings,
                               const OrderedMap<int, ScoreBoard>& board, const OrderedMap<int, ScoreList>& list);

// What a matched row pays before the stake multiplier: the forward and the reverse run's
// slScore added (both runs are presented), 0 when neither run found a record.
std::int64_t rowScore(const RowMatch& match);

}  // namespace ScoreLines
