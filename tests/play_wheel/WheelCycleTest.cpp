/*
 * Checks the wheel's cycle from credit to the next spin, with the tests playing the server: they
 * take the wheel's message with nextRequest, feed back an answer and move time on by frames or
 * seconds. A spin answer sets the reels turning, the fourth stop starts the presentation, and a
 * win then goes through the choice box and the take, while a loss leads to the next spin or to the
 * bonus. Some tests skip the turning: they fill wheelResult and call the wheel's steps directly,
 * so the order of those calls matters.
 */
#include <random>

#include "WheelFixture.h"
#include "core/ScoreLines.h"
#include "engine/ui/Label.h"

using GameMessages::WheelSpinAnswer;

TEST_F(WheelFixture, SpinIsRequestedOnlyWithCreditAndResentAfterTenSeconds) {
    UserMenuData::coinDropType = COIN_DROP_TYPE::DROP_500;
    // A spin costs 500 here: 499 is one short, and exactly 500 is enough.
    UserMenuData::spinCount = 499;
    wheel->autoPlay = true;
    frames(3);
    EXPECT_TRUE(noRequest());
    EXPECT_FALSE(wheel->autoPlay);  // credit below the cost switches auto play off

    UserMenuData::spinCount = 500;
    frames(1);
    EXPECT_EQ(nextRequest().type, GameMessages::WHEEL_SPIN);
    EXPECT_TRUE(SocketGameClient::sendWaitTime);
    // The waits of 9.5 s and 0.6 s straddle the 10 s limit, as 10.1 s have passed in all.
    seconds(9.5);
    EXPECT_TRUE(noRequest());  // one outstanding request at a time
    seconds(0.6);
    EXPECT_EQ(nextRequest().type, GameMessages::WHEEL_SPIN);  // no answer within 10 s: sent again
}

TEST_F(WheelFixture, WinningSpinStopsOnTheServersCellsPresentsAndIsTaken) {
    UserMenuData::spinCount = 1000;
    frames(1);
    ASSERT_EQ(nextRequest().type, GameMessages::WHEEL_SPIN);

    answer(spinShowing(7, 1234, {0, 1, 0}));  // centre row wins: four pictures 7
    EXPECT_TRUE(wheel->nowSpinWheel);
    EXPECT_FALSE(SocketGameClient::sendWaitTime);
    EXPECT_EQ(listener.spinText, "1,000");

    // Reels stop left to right.
    std::vector<int> stopOrder;
    ASSERT_TRUE(runUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (wheel->wheelDb[static_cast<std::size_t>(i)].spinFinish &&
                std::find(stopOrder.begin(), stopOrder.end(), i) == stopOrder.end())
                stopOrder.push_back(i);
        return wheel->sFinishCnt == 4;
    }));
    EXPECT_EQ(stopOrder, (std::vector<int>{0, 1, 2, 3}));

    // Each reel's window shows exactly the server's stop: predecessor, stop, successor.
    const ScoreLines::Grid expected = wheel->pictureGrid();
    // The grid holds the window row by row, four reels to a row, starting with the lower one: reel
    // 2 reads entries 2, 6 and 10, at heights 70, 200 and 330.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pictureAt(i, 70), expected[static_cast<std::size_t>(i)]) << "reel " << i;
        EXPECT_EQ(pictureAt(i, 200), 7) << "reel " << i;
        EXPECT_EQ(pictureAt(i, 330), expected[static_cast<std::size_t>(8 + i)]) << "reel " << i;
        const int stop = wheel->wheelResult.reel[static_cast<std::size_t>(i)];
        EXPECT_FLOAT_EQ(wheel->wheelDb[static_cast<std::size_t>(i)].wheelItem[static_cast<std::size_t>(stop)]
                            ->transform().localPosition().y, 200.f);
    }

    // The presentation: four cells "Ani4", hit effect 0 and the achievement once, the amount.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cellState(i, wheel->wheelResult.reel[static_cast<std::size_t>(i)]), "Ani4");
    EXPECT_EQ(wheel->richItem, 7);
    EXPECT_EQ(links->achievements, (std::vector<std::string>{"ACHIEV_BAR1_4"}));
    EXPECT_TRUE(HitAction::instance->hitAnimator[0]->gameObject().activeSelf());
    EXPECT_TRUE(wheel->lineObj[1]->activeSelf());
    EXPECT_FALSE(wheel->lineObj[0]->activeSelf());
    EXPECT_EQ(wheel->scorelabel->text, "1234");
    EXPECT_FALSE(shown("W_UPChoiceMssBox"));

    // The row sound (1 s) ends the presentation: the choice box is offered.
    ASSERT_TRUE(runUntil([&] { return shown("W_UPChoiceMssBox"); }, 2));
    EXPECT_EQ(cellState(0, wheel->wheelResult.reel[0]), "Ani0");
    // Cancelling the choice means taking the win, so a TAKE goes out.
    choiceBox()->cancelClick();
    EXPECT_FALSE(shown("W_UPChoiceMssBox"));
    EXPECT_EQ(nextRequest().type, GameMessages::TAKE);

    // The take answer flies the win to the counter, then the next spin follows 0.5 s later;
    // the amount is back in the board's cells for the next win.
    engine::Transform& label = wheel->scorelabel->gameObject().transform();
    // Noted before the answer, because the flight moves this very label and must bring it back.
    const engine::Vec3 home = label.localPosition();
    answer(GameMessages::TakeAnswer{6234});
    // At 0.35 s the label is still flying; at 0.75 s it has landed and the win is booked.
    seconds(0.35);
    EXPECT_NE(label.localPosition().y, home.y);  // on its way
    seconds(0.4);
    EXPECT_EQ(label.localPosition().x, home.x);
    EXPECT_EQ(label.localPosition().y, home.y);
    EXPECT_FLOAT_EQ(label.localScale().x, 1.f);
    EXPECT_EQ(UserMenuData::GCoin, 6234);
    EXPECT_EQ(links->giftText, "6,234");
    EXPECT_EQ(links->leaderBoard, (std::vector<std::int64_t>{6234}));
    EXPECT_FALSE(wheel->scoreBoard()->activeSelf());
    EXPECT_EQ(wheel->wheelResult.resultScore, 0);
    // The landing alone does not free the wheel; the 0.5 s pause still has to pass.
    EXPECT_TRUE(wheel->nowSpinWheel);
    seconds(0.6);
    EXPECT_FALSE(wheel->nowSpinWheel);
    EXPECT_EQ(nextRequest().type, GameMessages::WHEEL_SPIN);
}

TEST_F(WheelFixture, LosingSpinEndsTheCycleWithoutChoiceOrTake) {
    UserMenuData::spinCount = 1000;
    frames(1);
    ASSERT_EQ(nextRequest().type, GameMessages::WHEEL_SPIN);
    answer(spinShowing(5, 0, {0, 0, 0}));
    ASSERT_TRUE(runUntil([&] { return wheel->sFinishCnt == 4; }));
    EXPECT_EQ(wheel->richItem, -1);
    EXPECT_TRUE(wheel->wheelAni.empty());
    EXPECT_TRUE(noRequest());
    seconds(0.55);
    EXPECT_FALSE(shown("W_UPChoiceMssBox"));
    EXPECT_FALSE(wheel->nowSpinWheel);
    EXPECT_EQ(nextRequest().type, GameMessages::WHEEL_SPIN);  // not a take
}

TEST_F(WheelFixture, AutoPlayTakesTheWinWithoutAsking) {
    UserMenuData::spinCount = 1000;
    wheel->startAutoPlay();
    EXPECT_TRUE(wheel->autoPlay);
    EXPECT_EQ(links->sideMenu, 1);
    frames(1);
    ASSERT_EQ(nextRequest().type, GameMessages::WHEEL_SPIN);
    answer(spinShowing(8, 50, {0, 1, 0}));  // row of 8s: its record names no sound
    ASSERT_TRUE(runUntil([&] { return wheel->sFinishCnt == 4; }));
    seconds(WheelPnnel::kSilentWinPause + 0.1);  // a silent win still ends its presentation
    EXPECT_FALSE(shown("W_UPChoiceMssBox"));
    EXPECT_EQ(nextRequest().type, GameMessages::TAKE);
}

TEST_F(WheelFixture, RichFlagsStartTheBonusInsteadOfTheNextSpin) {
    struct Case {
        std::uint8_t flag;
        std::int64_t score;
        int cardType;
        bool ok;
    };
    // Flag 1 passes on the saved score of 300 with card type 0 and ok set; flag 2 passes 0, -1 and
    // false although the same 300 is saved.
    for (Case c : {Case{1, 300, 0, true}, Case{2, 0, -1, false}}) {
        links->rich.clear();
        wheel->wheelResult.richFlag = c.flag;
        wheel->wheelResult.resultScoreBak = 300;
        wheel->richItem = 4;
        wheel->nowSpinWheel = true;
        wheel->loseResult();
        seconds(0.6);
        ASSERT_EQ(links->rich.size(), 1u);
        EXPECT_EQ(links->rich[0].score, c.score);
        EXPECT_EQ(links->rich[0].item, 4);
        EXPECT_EQ(links->rich[0].cardType, c.cardType);
        EXPECT_EQ(links->rich[0].ok, c.ok);
        EXPECT_TRUE(wheel->nowSpinWheel);  // the bonus frees the wheel when it ends
    }
    // An unknown flag does not stall the machine.
    wheel->wheelResult.richFlag = 9;
    wheel->loseResult();
    seconds(0.6);
    // The loop left nowSpinWheel true, so false here shows that the wheel was released.
    EXPECT_FALSE(wheel->nowSpinWheel);
}

TEST_F(WheelFixture, PresentationMatchesTheSharedLineSearchForSeededResults) {
    // The fixed seed gives the same cases on every run with one standard library; the
    // distributions may draw differently in another.
    std::mt19937 rng(20240611);
    // Both ends are included: stop covers the 24 positions of a strip, and wild gives 0 one time
    // in four.
    std::uniform_int_distribution<int> pic(0, 10), stop(0, 23), bit(0, 1), wild(0, 3);
    // Random strips and a random score board with wildcards.
    Global::gWhData.clear();
    for (int i = 0; i < 4; ++i) {
        WheelData w;
        for (int j = 0; j < 24; ++j) w.wdImg.push_back(pic(rng));
        Global::gWhData.insert(i + 1, w);
    }
    Global::gscBoardhData.clear();
    Global::gscListData.clear();
    for (int k = 1; k <= 40; ++k) {
        ScoreBoard b;
        int* cells[4] = {&b.reel1, &b.reel2, &b.reel3, &b.reel4};
        // The run length goes 2, 3, 4, 1 as k grows, and cells past the run are wildcards (-1).
        // Within the run one cell in four is a wildcard on average.
        const int run = 1 + k % 4;
        const int item = pic(rng);
        for (int c = 0; c < 4; ++c) *cells[c] = c < run ? (wild(rng) == 0 ? -1 : item) : -1;
        b.sbScoreList = k;
        Global::gscBoardhData.insert(k, b);
        ScoreList s;
        s.slItem = item;
        // Records 9, 18, 27 and 36 get -1, so that some matches must leave their cells unanimated.
        s.slLine = k % 9 == 0 ? -1 : run;
        Global::gscListData.insert(k, s);
    }
    // The cells have to be rebuilt, since the strips they were made from have just been replaced.
    wheel->buildReels();
    int presentedCells = 0;
    for (int n = 0; n < 200; ++n) {
        WheelResult& r = wheel->wheelResult;
        r.wheel = {1, 2, 3, 4};
        r.reel = {stop(rng), stop(rng), stop(rng), stop(rng)};
        r.scoreLine = {static_cast<std::uint8_t>(bit(rng)), static_cast<std::uint8_t>(bit(rng)),
                       static_cast<std::uint8_t>(bit(rng))};
        r.evtChgInfo = -1;
        r.resultScore = 0;
        r.richFlag = 0;
        wheel->changeWheelImg();
        wheel->wheelEnd();

        auto pictures = ScoreLines::pictureGrid(Global::gWhData, r.wheel, r.reel);
        ASSERT_TRUE(pictures);
        ScoreLines::RingSizes rings{24, 24, 24, 24};
        const auto want = ScoreLines::getAnimationIndex(*pictures, r.scoreLine, r.reel, rings, Global::gscBoardhData,
                                                        Global::gscListData);
        for (int c = 0; c < 12; ++c) {
            const int reel = c % 4, row = c / 4;
            // Row 0 is the strip position before the stop and row 2 the one after it, on a ring of
            // 24. For stop 0, row 0 gives -1, and adding 24 makes it 23; for stop 23, row 2 gives
            // 24, which wraps to 0.
            const int pos = ((r.reel[static_cast<std::size_t>(reel)] + row - 1) % 24 + 24) % 24;
            // What the window cell shows is the server's picture.
            ASSERT_EQ(wheel->cell(reel, pos)->reelIndex, (*pictures)[static_cast<std::size_t>(c)]) << n << "/" << c;
            const int line = want.scoreList[static_cast<std::size_t>(row)].slLine;
            // A cell is animated when the search marked it and its row's record has a line of at
            // least 1; the line then names the state, so 3 means "Ani3".
            const bool animated = want.anim[static_cast<std::size_t>(c)] >= 0 && line >= 1;
            const std::string state = cellState(reel, pos);
            if (animated) {
                ++presentedCells;
                EXPECT_EQ(state, "Ani" + std::to_string(line)) << n << "/" << c;
            } else {
                // Any other cell may be in "Ani0" or in a state whose name does not begin with
                // "Ani", but not in a winning one.
                EXPECT_TRUE(state.rfind("Ani", 0) != 0 || state == "Ani0") << n << "/" << c << " " << state;
            }
        }
        for (int row = 0; row < 3; ++row) {
            // The row flags run the other way from the rows: row 0, the lowest, answers to flag 2.
            // Rows without a win are not compared.
            if (!r.scoreLine[static_cast<std::size_t>(2 - row)]) continue;
            EXPECT_EQ(wheel->scoreList[static_cast<std::size_t>(row)].slLine,
                      want.scoreList[static_cast<std::size_t>(row)].slLine);
        }
        wheel->FinishEndScoreAni(-1);
        // A cell left in a winning state could fail the next round's check, where it may be
        // unmarked.
        for (auto* a : wheel->wheelAni) a->play("Ani0");
    }
    EXPECT_GT(presentedCells, 50);  // the sample really exercised wins
}

TEST_F(WheelFixture, EventPicturesReplaceTheWindowAndAreRestored) {
    EventChangeFileInfo e0, e1;
    e0.nChangeIndex = {5};
    e0.nChangeItem = {11};
    e0.nOriginItem = {0};
    e1.nChangeIndex = {1, 6, 10};  // reel 1 lower, reel 2 centre, reel 2 upper
    e1.nChangeItem = {9, 9, 9};
    e1.nOriginItem = {4, 4, 4};
    Global::evtChgFileInfoOpt = {e0, e1};
    WheelResult& r = wheel->wheelResult;
    r.wheel = {1, 2, 3, 4};
    // With stop 5 the window covers positions 4 to 6. A change index splits into reel (index % 4)
    // and row (index / 4), so 10 is reel 2, row 2, position 6.
    r.reel = {5, 5, 5, 5};

    r.evtChgInfo = 1;
    wheel->changeWheelImg();
    EXPECT_EQ(wheel->cell(1, 4)->reelIndex, 9);
    EXPECT_EQ(wheel->cell(2, 5)->reelIndex, 9);
    EXPECT_EQ(wheel->cell(2, 6)->reelIndex, 9);
    EXPECT_EQ(wheel->cell(0, 5)->reelIndex, 5);  // untouched cells show the strip
    EXPECT_EQ(links->evtspin, 2);                // the highest reel with a change
    wheel->changeWheelOriginImg();
    EXPECT_EQ(wheel->cell(1, 4)->reelIndex, 4);
    EXPECT_EQ(wheel->cell(2, 6)->reelIndex, 4);

    r.evtChgInfo = 0;  // entry 0 is never restored
    wheel->changeWheelImg();
    EXPECT_EQ(wheel->cell(1, 5)->reelIndex, 11);
    wheel->changeWheelOriginImg();
    EXPECT_EQ(wheel->cell(1, 5)->reelIndex, 11);

    r.evtChgInfo = 7;  // out of the list: the strip's own pictures
    wheel->changeWheelImg();
    EXPECT_EQ(wheel->cell(1, 5)->reelIndex, 6);
}

TEST_F(WheelFixture, EventSpinWaitsForTheEventAndTheRespunReelPresents) {
    EventChangeFileInfo e;
    // Index 7 is reel 3 in the centre row, so the event shows 0 in place of the 7 that would
    // complete the row.
    e.nChangeIndex = {7};
    e.nChangeItem = {0};
    e.nOriginItem = {7};
    // The answer names entry 1, so the list needs two.
    Global::evtChgFileInfoOpt = {e, e};
    UserMenuData::spinCount = 1000;
    frames(1);
    ASSERT_EQ(nextRequest().type, GameMessages::WHEEL_SPIN);
    WheelSpinAnswer a = spinShowing(7, 1234, {0, 1, 0});
    a.evtChgInfo = 1;
    answer(a);
    ASSERT_TRUE(runUntil([&] { return wheel->sFinishCnt == 4; }));
    EXPECT_EQ(links->events, 1);
    EXPECT_EQ(pictureAt(3, 200), 0);          // the event's picture in the window
    EXPECT_TRUE(wheel->wheelAni.empty());     // not presented yet
    EXPECT_FALSE(wheel->scoreBoard()->activeSelf());

    // The thunder ends: the result gets its true pictures and reel 3 spins again.
    wheel->wheelResult.evtChgInfo = -1;
    wheel->wheelStartOne(links->evtspin);
    EXPECT_EQ(wheel->sFinishCnt, 3);
    ASSERT_TRUE(runUntil([&] { return wheel->sFinishCnt == 4; }));
    EXPECT_EQ(pictureAt(3, 200), 7);
    EXPECT_EQ(wheel->wheelAni.size(), 4u);
    EXPECT_EQ(wheel->scorelabel->text, "1234");
    EXPECT_EQ(links->events, 1);
}
