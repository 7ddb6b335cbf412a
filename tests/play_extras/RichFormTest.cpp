/*
 * Runs a RichForm, wired to objects made in code, through its bonus from the fade-in to the freed
 * wheel. begin() starts a bonus, and the tests then run frames until richData.richSpinType or the
 * card's animator reaches the wanted state. Strip positions, panel alpha and the two callback
 * counters tell whether the form did its part. The form advances with the frames that are run, so
 * the waits are exact to about one frame.
 */
#include <gtest/gtest.h>

#include "ExtrasSupport.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "play/RichForm.h"

using namespace extrastest;
using RS = Global::RICH_STATUS;

TEST(RichStop, StopItemAndCardPicture) {
    // Without the joker the stop must miss nItem: a draw of 4 for item 4 moves down to 3, a draw
    // of 0 for item 0 moves up to 1, and a draw of 7 stays. With the joker the draw of 2 gives way
    // to item 5, but an item of -1 leaves the draw of 6 standing.
    struct Case {
        int nItem;
        bool joker;
        int draw;
        int stop;
    } cases[] = {{4, false, 4, 3}, {0, false, 0, 1}, {4, false, 7, 7}, {5, true, 2, 5}, {-1, true, 6, 6}};
    for (const auto& c : cases) EXPECT_EQ(RichForm::chooseStop(c.nItem, c.joker, c.draw), c.stop) << c.nItem;
    EXPECT_EQ(RichForm::cardPicture(1, 7), "s7");
    EXPECT_EQ(RichForm::cardPicture(0, 13), "c13");
    EXPECT_EQ(RichForm::cardPicture(3, 1), "d1");
    EXPECT_EQ(RichForm::cardPicture(4, 1), "");
}

namespace {

struct RichFixture : ::testing::Test {
    engine::Engine engine;
    RichForm* form = nullptr;
    engine::Animator* card = nullptr;
    int finished = 0;
    int requests = 0;

    void SetUp() override {
        auto& root = engine.scenes().activeScene().createObject("Rich");
        auto& panelObj = root.createChild("richMainPanel");
        auto& panel = panelObj.addComponent<engine::Panel>();
        auto& strip = panelObj.createChild("richWheelForm");
        // Item i lies at x = -128 * i, so item 1 is at -128 and item 14 at -1792; the position
        // checks rely on this spacing.
        for (int i = 0; i < 15; ++i) strip.createChild("item" + std::to_string(i)).transform().setLocalPosition(-128.f * i, 0);
        auto& cover = panelObj.createChild("cover").addComponent<engine::Animator>();
        cover.addState(state("Cover", 1, {}, true));
        auto& spr = panelObj.createChild("ui2DSprite").addComponent<engine::Animator>();
        spr.addState(state("Run", 0.5f, {}, true));
        auto& cardObj = panelObj.createChild("card");
        card = &cardObj.addComponent<engine::Animator>();
        card->addState(state("RewardCard", 0.2f));
        card->addState(state("RewardCardOpen", 0.5f));
        card->addState(state("RewardCardClose", 0.5f));
        auto& pic = cardObj.createChild("cardRewardSpr");
        pic.addComponent<engine::UITexture>();

        form = &root.addComponent<RichForm>();
        form->richWheelForm = &strip;
        form->richCoverAni = &cover;
        form->richMainPanel = &panel;
        form->ui2DSprite = &spr;
        form->cardRewardAni = card;
        form->cardRewardSpr = &pic;
        form->onRichFinished = [this] { ++finished; };
        form->requestCard = [this] { ++requests; };
        engine.runFrame(1.f / 60);  // start: totalWidth
    }

    void begin(int nItem, bool joker, int stopType, bool autoPlay = false) {
        form->startRichAni(1000, nItem, 1, 0, joker, autoPlay);
        // Written after startRichAni, so that the wanted stop type stands whatever the start has
        // set, and before the next frame can use it.
        form->richData.nStopType = static_cast<Global::RICH_STOP_TYPE>(stopType);
    }
    bool in(RS s) const { return form->richData.richSpinType == s; }
};

}  // namespace

TEST_F(RichFixture, StripStopsOnItemForEachStopType) {
    // type: 0 centre, 1 rests 64 short then advances, 2 overshoots 64 then returns, 3 = 0.
    for (int type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        begin(6, false, type);
        const int stop = form->richData.stop;
        EXPECT_NE(stop, 6);
        // These start at impossible extremes and change only in a fit phase, so an untouched 1e9
        // later proves that there was none.
        float minFit = 1e9f, maxFit = -1e9f;
        const float t = runUntil(engine, [&] {
            if (in(RS::RICH_OVER_FIT) || in(RS::RICH_UNDER_FIT)) {
                minFit = std::min(minFit, form->itemX(stop));
                maxFit = std::max(maxFit, form->itemX(stop));
            }
            return in(RS::RICH_OVER_DELAY);
        }, 60);
        ASSERT_TRUE(in(RS::RICH_OVER_DELAY));
        EXPECT_GT(t, 4.f);  // 1 s fade in, 3 s run, then the approach
        EXPECT_FLOAT_EQ(form->itemX(stop), 0);
        // The index wraps: with a stop of 14 the neighbour is item 0, which then has to sit at
        // -128.
        EXPECT_FLOAT_EQ(form->itemX((stop + 1) % 15), -128);
        EXPECT_FLOAT_EQ(form->coverSpeed(), 0);
        if (type == 1) {
            EXPECT_NEAR(minFit, -64, 1.5f);
        } else if (type == 2) {
            // The strip is sampled once a frame and can miss the exact turning point, hence the
            // tolerance.
            EXPECT_NEAR(maxFit, 64, 1.5f);
        } else {
            EXPECT_EQ(minFit, 1e9f);  // no fit phase
        }
        // Losing bonus: fades out after 2 s of rest and frees the wheel.
        runUntil(engine, [&] { return in(RS::RICH_STOP); }, 5);
        EXPECT_TRUE(in(RS::RICH_STOP));
        EXPECT_EQ(finished, 1);
        EXPECT_FLOAT_EQ(form->richMainPanel->alpha(), 0);
        EXPECT_EQ(requests, 0);
        finished = 0;
    }
}

TEST_F(RichFixture, PayingBonusOpensCardAndShowsPicture) {
    begin(5, true, 0);
    EXPECT_EQ(form->richData.stop, 5);
    EXPECT_EQ(form->cardPictureName, "card_back");
    form->clickOpenCard();  // no card open yet: nothing is asked
    EXPECT_EQ(requests, 0);
    runUntil(engine, [&] { return in(RS::RICH_OVER_DELAY); }, 60);
    // 2 s of rest, then 1 s until the card opens.
    runFor(engine, 2.9f);
    EXPECT_EQ(card->currentState(), "RewardCard");
    // Now 3.1 s after the strip came to rest, just past the 3 s at which the card opens.
    runFor(engine, 0.2f);
    EXPECT_EQ(card->currentState(), "RewardCardOpen");
    EXPECT_TRUE(form->cardRewardSpr->activeSelf());
    EXPECT_TRUE(in(RS::RICH_NORMAL));

    form->clickOpenCard();
    form->clickOpenCard();
    EXPECT_EQ(requests, 2);  // every tap asks again while no answer has come
    form->richResultAni(1, 7);
    form->richResultAni(2, 3);  // the second answer finds no card waiting
    EXPECT_EQ(form->cardPictureName, "s7");
    // The answered card stays open for about 2 s: still open at 1.9 s, closing by 2.1 s.
    runFor(engine, 1.9f);
    EXPECT_EQ(card->currentState(), "RewardCardOpen");
    runFor(engine, 0.2f);
    EXPECT_EQ(card->currentState(), "RewardCardClose");
    EXPECT_EQ(finished, 0);
    runUntil(engine, [&] { return in(RS::RICH_STOP); }, 5);
    EXPECT_EQ(finished, 1);
}

TEST_F(RichFixture, AutoPlayAsksForCardOnceOpened) {
    begin(2, true, 2, true);
    runUntil(engine, [&] { return card->currentState() == "RewardCardOpen"; }, 60);
    form->clickOpenCard();  // ignored with auto play
    EXPECT_EQ(requests, 0);
    // The opening animation lasts 0.5 s: at 0.45 s it is too early to ask, and by 0.6 s one
    // request has gone out.
    runFor(engine, 0.45f);
    EXPECT_EQ(requests, 0);
    runFor(engine, 0.15f);
    EXPECT_EQ(requests, 1);
}

TEST_F(RichFixture, HideLeavesStateAndNextStartIsFresh) {
    begin(3, true, 0);
    // Two seconds are past the 1 s fade-in and inside the 3 s run, so the form is hidden in
    // mid-spin.
    runFor(engine, 2);
    form->hideRichForm();
    EXPECT_FLOAT_EQ(form->richMainPanel->alpha(), 0);
    EXPECT_FALSE(form->cardRewardSpr->activeSelf());
    begin(3, false, 0);
    EXPECT_TRUE(in(RS::RICH_ALPHA_INCREASE));
    EXPECT_NE(form->richData.stop, 3);
}

TEST_F(RichFixture, AnAbandonedBonusRestsAndAsksForNothingAtAnyStage) {
    // Each stage the link may be lost at: its timer, fade or card request must not run on.
    struct Stage {
        const char* name;
        bool joker, autoPlay;
        std::function<bool()> reached;
    } stages[] = {
        {"fading in", true, true, [&] { return form->richMainPanel->alpha() > 0.3f; }},
        {"running", false, false, [&] { return in(RS::RICH_ING); }},
        {"card about to open", true, true,
         [&, rested = false]() mutable {
             // RICH_NORMAL counts only once the rest has been seen. The flag lives in the stored
             // function, which runUntil takes by reference, so it still holds when the stage is
             // asserted afterwards.
             rested = rested || in(RS::RICH_OVER_DELAY);
             return rested && in(RS::RICH_NORMAL);
         }},
        {"card open, auto request due", true, true, [&] { return card->currentState() == "RewardCardOpen"; }},
        {"card open, waiting for the tap", true, false, [&] { return form->cardWaiting(); }},
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.name);
        begin(4, s.joker, 0, s.autoPlay);
        runUntil(engine, s.reached, 60);
        ASSERT_TRUE(s.reached());
        requests = finished = 0;
        form->abandonBonus();
        EXPECT_TRUE(in(RS::RICH_STOP));
        EXPECT_FALSE(form->cardWaiting());
        form->clickOpenCard();
        // Ten seconds outlast the fade-in, run, rest and opening wait together, so a timer left
        // running would show.
        runFor(engine, 10);
        EXPECT_TRUE(in(RS::RICH_STOP));
        EXPECT_FLOAT_EQ(form->richMainPanel->alpha(), 0);
        EXPECT_FALSE(form->cardRewardSpr->activeSelf());
        EXPECT_EQ(requests, 0);
        // An abandoned bonus is not reported as finished.
        EXPECT_EQ(finished, 0);
    }
}
