/*
 * Turns reel stops into a 12-cell picture grid and works out which runs on the winning rows score.
 * getAnimationIndex goes through the flagged rows and hands each one to makeLineAnimationIndex,
 * which searches the score board left to right and then right to left. Each search resolves its
 * board row to a score-list record, and rowScore adds up the records a RowMatch carries. Nothing
 * here keeps state, so equal arguments give equal results.
 */
#include "core/ScoreLines.h"

namespace ScoreLines {

namespace {

bool cellMatches(int want, int picture) { return want == -1 || want == picture; }

// Ring position of the cell of reel `k` in row `row` (0 lower, 1 centre, 2 upper).
int ringPosition(const std::vector<int>& reel, const RingSizes& rings, int k, int row) {
    // A ring length of zero or less becomes 1, so the modulo below cannot divide by zero and the
    // position comes out as 0.
    const int n = rings[static_cast<std::size_t>(k)] > 0 ? rings[static_cast<std::size_t>(k)] : 1;
    // The lower row sits one step before the stop and the upper row one step after. With a ring of
    // 24 and stop 0, the lower row gives -1, which stays negative under % and becomes 23 once n is
    // added.
    int r = reel[static_cast<std::size_t>(k)] + (row - 1);
    r %= n;
    if (r < 0) r += n;
    return r;
}

// First board row (walking from the last) that matches, resolved to its score-list
// record; nullopt when no row matches, its record is missing or has a negative run.
// `matched` tells whether some board row matched at all.
std::optional<ScoreList> search(const OrderedMap<int, ScoreBoard>& board, const OrderedMap<int, ScoreList>& list,
                                const Grid& pictures, int pos, bool reverse, bool& matched) {
    matched = false;
    for (std::size_t i = board.size(); i-- > 0;) {
        const ScoreBoard& row = board.entryAt(i).second;
        bool ok = reverse ? checkReverse(row, pictures, pos) : check(row, pictures, pos);
        if (!ok) continue;
        matched = true;
        const ScoreList* rec = list.find(row.sbScoreList);
        // The first matching board row decides: if its record cannot be used, the search ends
        // instead of trying earlier table rows.
        if (!rec || rec->slLine < 0) return std::nullopt;
        return *rec;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Grid> pictureGrid(const OrderedMap<int, WheelData>& wheels, const std::vector<int>& wheel,
                                const std::vector<int>& reel) {
    if (wheel.size() < 4 || reel.size() < 4) return std::nullopt;
    Grid g{};
    for (int i = 0; i < 4; ++i) {
        const WheelData* w = wheels.find(wheel[static_cast<std::size_t>(i)]);
        if (!w || w->wdImg.empty()) return std::nullopt;
        const int n = static_cast<int>(w->wdImg.size());
        // The stop is brought into 0..n-1 first, so the neighbours below need only one wrap. With
        // n = 24 and stop 0, the lower cell takes index 23, the centre 0 and the upper 1.
        int r = reel[static_cast<std::size_t>(i)] % n;
        if (r < 0) r += n;
        g[static_cast<std::size_t>(i)] = w->wdImg[static_cast<std::size_t>((r - 1 + n) % n)];
        g[static_cast<std::size_t>(4 + i)] = w->wdImg[static_cast<std::size_t>(r)];
        g[static_cast<std::size_t>(8 + i)] = w->wdImg[static_cast<std::size_t>((r + 1) % n)];
    }
    return g;
}

// pos must be the first cell of a row (0, 4 or 8), because cells pos to pos + 3 are read without a
// range check.
bool check(const ScoreBoard& b, const Grid& p, int pos) {
    const auto at = [&](int k) { return p[static_cast<std::size_t>(pos + k)]; };
    return cellMatches(b.reel1, at(0)) && cellMatches(b.reel2, at(1)) && cellMatches(b.reel3, at(2)) &&
           cellMatches(b.reel4, at(3));
}

// Mirrors check: reel1 is compared with the rightmost cell, so the same board rows describe runs
// that start from the right.
bool checkReverse(const ScoreBoard& b, const Grid& p, int pos) {
    const auto at = [&](int k) { return p[static_cast<std::size_t>(pos + k)]; };
    return cellMatches(b.reel1, at(3)) && cellMatches(b.reel2, at(2)) && cellMatches(b.reel3, at(1)) &&
           cellMatches(b.reel4, at(0));
}

RowMatch makeLineAnimationIndex(const Grid& pictures, int pos, const std::vector<int>& reel, const RingSizes& rings,
                                const OrderedMap<int, ScoreBoard>& board, const OrderedMap<int, ScoreList>& list) {
    RowMatch m;
    m.anim.fill(-1);
    m.record = ScoreList{};
    m.record.slLine = -1;
    const int row = pos / 4;

    bool matched = false;
    m.forward = search(board, list, pictures, pos, false, matched);
    if (m.forward) {
        m.record = *m.forward;
        // Marks the run from the left edge. At pos 4, a forward run of 3 marks cells 4, 5 and 6,
        // and a reverse run of 2 later marks 7 and 6.
        for (int k = 0; k < m.forward->slLine && k < 4; ++k)
            m.anim[static_cast<std::size_t>(pos + k)] = ringPosition(reel, rings, k, row);
    }
    // A full forward run already covers the row. Without this return, a symmetric row would match
    // in reverse as well and rowScore would count it twice.
    if (m.record.slLine > 3) return m;

    m.reverse = search(board, list, pictures, pos, true, matched);
    if (!m.reverse) return m;
    // The reverse record replaces the forward one even when its run is shorter; rowScore still
    // sees both through forward and reverse.
    m.record = *m.reverse;
    for (int e = 0; e < m.reverse->slLine && e < 4; ++e)
        m.anim[static_cast<std::size_t>(pos + 3 - e)] = ringPosition(reel, rings, 3 - e, row);
    return m;
}

Presentation getAnimationIndex(const Grid& pictures, const std::array<std::uint8_t, 3>& scoreLine,
                               const std::vector<int>& reel, const RingSizes& rings,
                               const OrderedMap<int, ScoreBoard>& board, const OrderedMap<int, ScoreList>& list) {
    Presentation p;
    p.anim.fill(-1);
    for (auto& rec : p.scoreList) {
        rec = ScoreList{};
        rec.slLine = -1;
    }
    if (scoreLine[0] == 0 && scoreLine[1] == 0 && scoreLine[2] == 0) return p;
    if (reel.size() < 4) return p;
    // scoreLine[2] is the lower row, [1] the centre, [0] the upper; a later row
    // overwrites the cells from its own first cell on.
    for (int row = 0; row < 3; ++row) {
        // The flags run from upper to lower while rows run from lower to upper, so row 0 reads
        // scoreLine[2].
        if (scoreLine[static_cast<std::size_t>(2 - row)] != 1) continue;
        RowMatch m = makeLineAnimationIndex(pictures, row * 4, reel, rings, board, list);
        p.scoreList[static_cast<std::size_t>(row)] = m.record;
        for (int c = row * 4; c < 12; ++c) p.anim[static_cast<std::size_t>(c)] = m.anim[static_cast<std::size_t>(c)];
    }
    return p;
}

std::int64_t rowScore(const RowMatch& match) {
    std::int64_t total = 0;
    // A record with a run of 0 adds nothing, whatever its slScore says.
    if (match.forward && match.forward->slLine > 0) total += match.forward->slScore;
    if (match.reverse && match.reverse->slLine > 0) total += match.reverse->slScore;
    return total;
}

}  // namespace ScoreLines
