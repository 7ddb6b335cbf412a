/*
 * Tests EventManager on a real engine, with a small hand-built scene and a fake wheel in place of
 * the real one. A test sets the event and winning rows in Calls, calls startEvent() and advances
 * the clock with runFor(); timed animation events then drive the components, and what they ask of
 * the wheel lands in Calls::log. The checks cover the order and time of those calls and which
 * objects are left visible.
 */
#include <gtest/gtest.h>

#include "ExtrasSupport.h"
#include "core/Global.h"
#include "play/EventManager.h"
#include "play/EventWheel.h"

using namespace extrastest;

namespace {

// Both directions of the fake wheel: opt and lines are what it answers, log and restoreAt are what
// it was asked to do.
struct Calls {
    int opt = 0;
    std::array<int, 3> lines{};
    std::vector<std::string> log;
    std::vector<float> restoreAt;
};

// The manager takes ownership of the wheel, so it works on references to the fixture's Calls and
// engine, which the test can still reach after handing it over.
class FakeWheel : public EventWheel {
public:
    FakeWheel(Calls& c, engine::Engine& e) : c_(c), e_(e) {}
    std::int32_t evtChgOpt() const override { return c_.opt; }
    std::int32_t scoreLine(int row) const override { return c_.lines[row]; }
    void clearEvtChgInfo() override { c_.log.push_back("clear"); }
    void wheelStartOne(int reel) override { c_.log.push_back("startOne" + std::to_string(reel)); }
    void changeWheelOriginImg() override {
        c_.log.push_back("origin");
        // Stamped in engine time, so a test can measure the delay from startEvent().
        c_.restoreAt.push_back(static_cast<float>(e_.time().time()));
    }
    void wheelEnd() override { c_.log.push_back("end"); }

private:
    Calls& c_;
    engine::Engine& e_;
};

// Builds one object set per event kind, with animation states that carry only the timed events the
// components react to.
struct EventFixture : ::testing::Test {
    engine::Engine engine;
    Calls calls;
    EventManager* em = nullptr;
    engine::GameObject* sub = nullptr;
    engine::GameObject* boat = nullptr;
    engine::GameObject* subBoom = nullptr;

    void SetUp() override {
        // The third value of a row is the key into gEventMaster: id 1 leads to key 10 and so to
        // "SPIN".
        Global::eventOpt = {{1, 0, 10}, {2, 0, 20}, {3, 0, 30}, {4, 0, 40}};
        Global::gEventMaster.clear();
        Global::gEventMaster[10] = {"SPIN"};
        Global::gEventMaster[20] = {"SUBMARINE"};
        Global::gEventMaster[30] = {"BOMB"};
        Global::gEventMaster[40] = {"WHALE"};

        auto& root = engine.scenes().activeScene().createObject("Events");
        em = &root.addComponent<EventManager>();
        em->setWheel(std::make_unique<FakeWheel>(calls, engine));
        for (int i = 0; i < 4; ++i) {
            auto& t = root.createChild("thunder" + std::to_string(i));
            auto& a = t.addComponent<engine::Animator>();
            a.addState(state("Idle", 1));
            // The finish event sits at the end of the 0.6 s state, so the reel cannot restart
            // before then.
            a.addState(state("Light", 0.6f, {{0.6f, "aniFinish"}}));
            t.addComponent<Lighting>();
            t.setActive(false);
            em->eventThunder.push_back(&t);
        }
        sub = &root.createChild("sub");
        auto& sa = sub->addComponent<engine::Animator>();
        sa.addState(state("Idle", 1));
        // The three states share their timings and differ only in name, so the test can tell which
        // row was chosen from the state alone.
        for (const char* n : {"MissailMarine_Top", "MissailMarine_Middle", "MissailMarine_Bottom"})
            sa.addState(state(n, 1.f, {{0.2f, "subMarineMissail"}, {0.5f, "missailBoomStart"}, {1.f, "missailBoomFinish"}}));
        auto& mss = sub->addComponent<MarineMss>();
        subBoom = &sub->createChild("boom");
        subBoom->createChild("b0");
        subBoom->setActive(false);
        mss.boomObject = subBoom;
        auto& marker = sub->createChild("m0");
        marker.transform().setLocalPosition(30, 40);
        mss.missailObject = {&marker};
        sub->setActive(false);
        em->eventSubMarine = sub;

        boat = &root.createChild("boat");
        auto& ba = boat->addComponent<engine::Animator>();
        ba.addState(state("Idle", 1));
        // The digit at the end of the event name is the hit's index. Hit 0 has a marker in
        // boomObject below; hit 3 has none.
        for (const char* n : {"BoomMarine_Top", "BoomMarine_Middle", "BoomMarine_Bottom"})
            ba.addState(state(n, 1.5f,
                              {{0.2f, "missailBoomStart0"}, {0.6f, "missailBoomStart3"}, {1.5f, "missailBoomFinish"}}));
        auto& mb = boat->addComponent<MarineBoom>();
        auto& bm = boat->createChild("marker0");
        // Away from the origin, so a boom group that was never moved to the marker would fail the
        // position check.
        bm.transform().setLocalPosition(-50, 20);
        mb.boomObject = {&bm};
        em->eventBoomMarine = boat;
        em->boomObject = &root.createChild("boomGroup");
        em->boomObject->createChild("c0");
        em->boomObject->setActive(false);
        // One frame passes with the scene in place before a test body starts; the thunders,
        // submarine and both boom objects are inactive by then.
        engine.runFrame(1.f / 60);
    }
    // The tables are global and would otherwise carry over into later tests.
    void TearDown() override {
        Global::eventOpt.clear();
        Global::gEventMaster.clear();
    }
    float now() const { return static_cast<float>(const_cast<engine::Engine&>(engine).time().time()); }
};

}  // namespace

TEST_F(EventFixture, EventNamesComeFromTables) {
    EXPECT_EQ(EventManager::eventName(1), "SPIN");
    EXPECT_EQ(EventManager::eventName(3), "BOMB");
    EXPECT_EQ(EventManager::eventName(99), "");  // no row: key 0, no master row
}

// evtspinIdx picks both the thunder object and the reel. The checks at 0.5 s and 0.7 s lie on
// either side of the finish event at 0.6 s, and the change info must be cleared before the reel
// starts.
TEST_F(EventFixture, LightningRespinsItsReel) {
    calls.opt = 1;
    em->evtspinIdx = 2;
    em->startEvent();
    EXPECT_TRUE(em->eventThunder[2]->activeSelf());
    EXPECT_FALSE(em->eventThunder[1]->activeSelf());
    runFor(engine, 0.5f);
    EXPECT_TRUE(calls.log.empty());
    runFor(engine, 0.2f);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"clear", "startOne2"}));
    EXPECT_FALSE(em->eventThunder[2]->activeSelf());
}

// Rows are tried from the top, so {1, 1, 1} plays the top state. "end" is logged at 1 s and
// "origin" at 2 s: the restore runs on after the submarine has finished and been hidden.
TEST_F(EventFixture, SubmarinePicksRowAndRestoresAfterHit) {
    struct Case {
        std::array<int, 3> lines;
        const char* state;
    } cases[] = {{{0, 1, 0}, "MissailMarine_Middle"}, {{1, 1, 1}, "MissailMarine_Top"}, {{0, 0, 1}, "MissailMarine_Bottom"}};
    for (const auto& c : cases) {
        // Clears the log and times of the previous case, so the single restore expected below
        // belongs to this one.
        calls = {};
        calls.opt = 2;
        calls.lines = c.lines;
        em->startEvent();
        EXPECT_EQ(sub->getComponent<engine::Animator>()->currentState(), c.state);
        const float start = now();
        runFor(engine, 3.f);
        // The hit at 0.5 s restores 1.5 s later; the end at 1 s hands back to the wheel.
        ASSERT_EQ(calls.restoreAt.size(), 1u);
        EXPECT_NEAR(calls.restoreAt[0] - start, 2.0f, 0.05f);
        EXPECT_EQ(calls.log, (std::vector<std::string>{"end", "origin"}));
        EXPECT_FALSE(sub->activeSelf());
        EXPECT_FALSE(subBoom->activeSelf());
    }
}

// Here the restore comes first, at 1.1 s, and the end at 1.5 s; the two runs add up to 1.8 s, past
// both.
TEST_F(EventFixture, BombBoatHitsRestoresAndEnds) {
    calls.opt = 3;
    calls.lines = {0, 0, 1};
    em->startEvent();
    EXPECT_EQ(boat->getComponent<engine::Animator>()->currentState(), "BoomMarine_Bottom");
    const float start = now();
    runFor(engine, 0.3f);
    EXPECT_TRUE(em->boomObject->activeSelf());
    // Both positions are compared in world space, since the boom child and the marker have
    // different parents.
    auto p = em->boomObject->child(0)->transform().position();
    auto m = boat->findChild("marker0")->transform().position();
    EXPECT_FLOAT_EQ(p.x, m.x);
    EXPECT_FLOAT_EQ(p.y, m.y);
    runFor(engine, 1.5f);
    ASSERT_EQ(calls.restoreAt.size(), 1u);
    EXPECT_NEAR(calls.restoreAt[0] - start, 1.1f, 0.05f);  // idx-3 hit at 0.6 s + 0.5 s
    EXPECT_EQ(calls.log.back(), "end");
    EXPECT_FALSE(em->boomObject->activeSelf());
    EXPECT_TRUE(boat->activeSelf());  // the boat stays; the next bomb restarts it
}

// "WHALE" has a name in the tables but starts nothing. The submarine without a winning row stays
// in Idle, which carries no events, so nothing hides it until hideAll().
TEST_F(EventFixture, UnknownEventOrNoWinningRowStartsNothing) {
    calls.opt = 4;
    em->startEvent();
    calls.opt = 2;  // submarine with no winning row: shown, no state started
    em->startEvent();
    EXPECT_EQ(sub->getComponent<engine::Animator>()->currentState(), "Idle");
    runFor(engine, 3);
    EXPECT_TRUE(calls.log.empty());
    em->hideAll();
    EXPECT_FALSE(sub->activeSelf());
}
