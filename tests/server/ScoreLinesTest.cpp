#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ServerHarness.h"
#include "core/GameMessages.h"
#include "core/ScoreLines.h"
#include "core/WheelResult.h"
#include "game/GameRules.h"
#include "game/MachineTables.h"

namespace {

using ScoreLines::Grid;

// Board rows (reel1..reel4 -> list key) in table order, and list records (key, item, line, score).
struct Fixture {
    OrderedMap<int, ScoreBoard> board;
    OrderedMap<int, ScoreList> list;
    void row(int key, int r1, int r2, int r3, int r4, int listKey) {
        ScoreBoard b;
        b.reel1 = r1;
        b.reel2 = r2;
        b.reel3 = r3;
        b.reel4 = r4;
        b.sbScoreList = listKey;
        board.insert(key, b);
    }
    void rec(int key, int item, int line, std::int64_t score) {
        ScoreList l;
        l.slItem = item;
        l.slLine = line;
        l.slScore = score;
        l.soundName = "se_line" + std::to_string(line);
        list.insert(key, l);
    }
};

Grid centreRow(int a, int b, int c, int d) {
    Grid g;
    g.fill(0);
    g[4] = a;
    g[5] = b;
    g[6] = c;
    g[7] = d;
    return g;
}

const ScoreLines::RingSizes kRings = {24, 24, 24, 24};

TEST(ScoreLines, ForwardAndReverseRunsOfOneRow) {
    // The centre row 3,3,5,3: the later (3,3) row wins forward, (3,-1,-1,-1) wins reverse.
    Fixture f;
    f.rec(1, 3, 1, 20);
    f.rec(2, 3, 2, 50);
    f.row(0, -1, -1, -1, -1, -1);  // the catch-all first row names no record
    f.row(1, 3, -1, -1, -1, 1);
    f.row(2, 3, 3, -1, -1, 2);
    std::vector<int> reel = {5, 6, 7, 8};
    auto m = ScoreLines::makeLineAnimationIndex(centreRow(3, 3, 5, 3), 4, reel, kRings, f.board, f.list);
    ASSERT_TRUE(m.forward && m.reverse);
    EXPECT_EQ(m.forward->slLine, 2);
    EXPECT_EQ(m.record.slLine, 1);  // the row's record is the reverse one
    EXPECT_EQ(m.anim[4], 5);
    EXPECT_EQ(m.anim[5], 6);
    EXPECT_EQ(m.anim[6], -1);
    EXPECT_EQ(m.anim[7], 8);
    EXPECT_EQ(ScoreLines::rowScore(m), 70);
}

TEST(ScoreLines, FullRunEndsTheSearchAndCatchAllPaysNothing) {
    Fixture f;
    f.rec(-1, -1, -1, 0);
    f.rec(4, 7, 4, 500);
    f.row(0, -1, -1, -1, -1, -1);
    f.row(1, 7, 7, 7, 7, 4);
    std::vector<int> reel = {0, 0, 0, 0};
    auto m = ScoreLines::makeLineAnimationIndex(centreRow(7, 7, 7, 7), 4, reel, kRings, f.board, f.list);
    EXPECT_EQ(m.record.slLine, 4);
    EXPECT_FALSE(m.reverse);
    EXPECT_EQ(ScoreLines::rowScore(m), 500);
    auto none = ScoreLines::makeLineAnimationIndex(centreRow(1, 2, 3, 4), 4, reel, kRings, f.board, f.list);
    EXPECT_EQ(none.record.slLine, -1);
    EXPECT_EQ(ScoreLines::rowScore(none), 0);
}

TEST(ScoreLines, PictureGridWrapsTheRing) {
    OrderedMap<int, WheelData> wheels;
    for (int k = 1; k <= 4; ++k) {
        WheelData w;
        for (int i = 0; i < 24; ++i) w.wdImg.push_back(i % 15);
        wheels.insert(k, w);
    }
    auto g = ScoreLines::pictureGrid(wheels, {1, 2, 3, 4}, {0, 23, 5, 0});
    ASSERT_TRUE(g);
    EXPECT_EQ((*g)[0], 23 % 15);  // stop 0: lower row is position 23
    EXPECT_EQ((*g)[4 + 1], 23 % 15);
    EXPECT_EQ((*g)[8 + 1], 0);  // stop 23: upper row is position 0
    EXPECT_FALSE(ScoreLines::pictureGrid(wheels, {1, 2, 3, 9}, {0, 0, 0, 0}));
}

// What the server pays is exactly what the client's search presents, over many seeded spins
// of the shipped tables: a row is lit only when the search finds a record for it, and the
// amount is the lit rows' scores times the stake.
TEST(ScoreLines, ServerSpinsAgreeWithTheClientSearch) {
    server::MachineTables tables;
    std::string error;
    ASSERT_TRUE(tables.load(testing_server::sourceDir() + "/content/tables",
                            testing_server::sourceDir() + "/content/resources/Table/BeltList.txt", error))
        << error;
    server::GameRules rules(tables, 0.95);
    server::Rng rng(7);
    ScoreLines::RingSizes rings{};
    for (std::size_t i = 0; i < 4; ++i) rings[i] = static_cast<int>(tables.wheels.entryAt(i).second.wdImg.size());
    int lit = 0;
    for (int n = 0; n < 20000; ++n) {
        int room = n % 4;
        auto spin = rules.drawSpin(room, rng);
        // Through the wire codec, as the client receives it.
        GameMessages::MessageBuffer buf;
        ASSERT_TRUE(GameMessages::buildAnswer(buf, spin.answer));
        GameMessages::WheelSpinAnswer got;
        ASSERT_TRUE(GameMessages::decode(buf.bytes(), got));
        WheelResult wr;
        GameMessages::fillWheelResult(got, wr);
        auto grid = ScoreLines::pictureGrid(tables.wheels, wr.wheel, wr.reel);
        ASSERT_TRUE(grid);
        auto shown = ScoreLines::getAnimationIndex(*grid, wr.scoreLine, wr.reel, rings, tables.board, tables.list);
        std::int64_t expected = 0;
        for (int row = 0; row < 3; ++row) {
            bool wins = wr.scoreLine[static_cast<std::size_t>(2 - row)] == 1;
            auto m = ScoreLines::makeLineAnimationIndex(*grid, row * 4, wr.reel, rings, tables.board, tables.list);
            if (wins) {
                ++lit;
                EXPECT_GT(shown.scoreList[static_cast<std::size_t>(row)].slLine, 0);
                expected += ScoreLines::rowScore(m);
            } else {
                EXPECT_LE(ScoreLines::rowScore(m), 0);
            }
        }
        EXPECT_EQ(wr.resultScore, expected * server::GameRules::stakeOf(room) / 100) << "spin " << n;
    }
    EXPECT_GT(lit, 1000);
}

}  // namespace
