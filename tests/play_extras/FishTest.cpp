/*
 * Steps a tank of fish at 60 frames a second and checks how fish appear, layer, take their tint,
 * flee and turn. The fixture fills the manager's template slots with fish built in code before the
 * first frame, so spawning needs no assets. Tests then advance the engine and read the manager's
 * public fields and its child fish. The day or night mode is a global, so it is set before each
 * test and put back after it.
 */
#include <gtest/gtest.h>

#include <set>

#include "ExtrasSupport.h"
#include "engine/anim/TweenManager.h"
#include "engine/ui/Sprite.h"
#include "play/Fish.h"
#include "play/FishManager.h"

using namespace extrastest;

TEST(FishRules, SpeedTableAndMoveAfterTurn) {
    EXPECT_FLOAT_EQ(Fish::animSpeedFor(2.7f), 3.5f);
    EXPECT_FLOAT_EQ(Fish::animSpeedFor(1.0f), 4.0f);
    // These two values pin a step of the table: just below 8 the speed is 1.0, and at 8.0 it has
    // dropped to 0.5.
    EXPECT_FLOAT_EQ(Fish::animSpeedFor(7.99f), 1.0f);
    EXPECT_FLOAT_EQ(Fish::animSpeedFor(8.0f), 0.5f);
    EXPECT_EQ(Fish::moveAfterTurn(0), 0);
    EXPECT_EQ(Fish::moveAfterTurn(1), 2);  // a rise becomes a dive
    EXPECT_EQ(Fish::moveAfterTurn(2), 1);
    EXPECT_EQ(Fish::moveAfterTurn(-1), -1);
}

namespace {

struct FishFixture : ::testing::Test {
    engine::Engine engine;
    FishManager* fm = nullptr;

    void SetUp() override {
        Global::daynightType = Global::DAY_NIGHT::DN_DAY;
        fm = &engine.scenes().activeScene().createObject("FishManager").addComponent<FishManager>();
        for (int i = 0; i < FishManager::kTemplates; ++i) {
            auto o = engine::GameObject::create("Fish" + std::to_string(i + 1));
            o->addComponent<engine::Sprite>();
            auto& a = o->addComponent<engine::Animator>();
            a.addState(state("Swim", 1, {}, true));
            a.addState(state("Turn", 0.6f, {{0.6f, "endTurnAni"}}));
            o->addComponent<Fish>();
            fm->setTemplate(i, std::move(o));
        }
    }
    void TearDown() override { Global::daynightType = Global::DAY_NIGHT::DN_NOT_USE; }

    std::vector<Fish*> fish() const { return fm->gameObject().getComponentsInChildren<Fish>(); }
    void expectDistinctSlots() {
        std::set<int> depths;
        for (Fish* f : fish()) {
            // A fish marked for destruction can still be among the children, so only the living
            // ones have to hold distinct depths.
            if (f->gameObject().isPendingDestroy()) continue;
            const int d = f->gameObject().getComponent<engine::Sprite>()->depth;
            EXPECT_EQ(d, f->sortoderIdx + 1);
            EXPECT_TRUE(depths.insert(d).second) << "slot " << d << " twice";
        }
    }
};

}  // namespace

TEST_F(FishFixture, NewFishEveryInterval_AtMostFifteenInDistinctSlots) {
    engine.runFrame(1.f / 60);
    EXPECT_EQ(fm->fishCount(), 1);
    runFor(engine, 3.1f);
    EXPECT_EQ(fm->fishCount(), 3);  // at 0, 1.5 and 3 s
    // At one fish per 1.5 s, 40 s would bring about 26 more, well past the slots, so the limit
    // comes into play.
    for (int i = 0; i < 60 * 40; ++i) {
        engine.runFrame(1.f / 60);
        ASSERT_LE(fm->fishCount(), FishManager::kSlots);
        if (i % 30 == 0) expectDistinctSlots();
        for (Fish* f : fish()) ASSERT_GE(f->fishTargetPos.y, Fish::kFloorY);
    }
    EXPECT_GE(fm->fishCount(), 10);
}

TEST_F(FishFixture, RunAwayEmptiesTankAndBlocksNewFish) {
    runFor(engine, 6);
    ASSERT_GT(fm->fishCount(), 2);
    // The flag holds back new fish while the call drives off those present, which is why the tank
    // is still empty 3 s later.
    fm->fishOut = true;
    fm->runAwayFish();
    runFor(engine, 0.6f);
    EXPECT_EQ(fm->fishCount(), 0);
    for (bool freeSlot : fm->oderIidx) EXPECT_TRUE(freeSlot);
    runFor(engine, 3);
    EXPECT_EQ(fm->fishCount(), 0);
    fm->fishOut = false;
    runFor(engine, 1.6f);
    EXPECT_GE(fm->fishCount(), 1);
}

TEST_F(FishFixture, TintFollowsDayAndNight) {
    runFor(engine, 3.1f);
    // Equal tints collapse in the set, so matching a set of one element shows that the fish share
    // that colour and that at least one fish exists.
    auto colours = [&] {
        std::set<std::tuple<int, int, int>> out;
        for (Fish* f : fish()) {
            auto c = f->gameObject().getComponent<engine::Sprite>()->color;
            out.insert({c.r, c.g, c.b});
        }
        return out;
    };
    EXPECT_EQ(colours(), (std::set<std::tuple<int, int, int>>{{255, 255, 255}}));
    Global::daynightType = Global::DAY_NIGHT::DN_NIGHT;
    fm->changeFishColor();
    EXPECT_EQ(colours(), (std::set<std::tuple<int, int, int>>{{68, 68, 148}}));
    runFor(engine, 1.6f);  // a fish made at night is tinted too
    EXPECT_EQ(colours(), (std::set<std::tuple<int, int, int>>{{68, 68, 148}}));
}

TEST_F(FishFixture, TurnAfterRiseDivesAndFacesOtherWay) {
    engine.runFrame(1.f / 60);
    engine.runFrame(1.f / 60);
    Fish* f = fish().at(0);
    // Ends the running swim, so that only the turn set up below acts on the fish.
    engine.tweens().killAll(f->gameObject());
    const bool facing = f->mFlip;
    // Move 3 makes fishAction play the turn, and the 1 stored as the earlier move comes out as 2
    // through moveAfterTurn.
    f->moveType = 3;
    f->backMoveType = 1;
    f->fishAction();  // plays the turn; its end event turns the fish
    runFor(engine, 0.7f);
    EXPECT_EQ(f->mFlip, !facing);
    EXPECT_EQ(f->moveType, 2);
    EXPECT_FLOAT_EQ(f->gameObject().transform().localEulerAngles().y, facing ? 0.f : 180.f);
}
