// The medal's bounce rules, the bottom-row belt search, the conveyor and a full route.
#include "PlayFixture.h"

#include <deque>

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/time/Random.h"
#include "engine/ui/Label.h"
#include "play/Belt.h"
#include "play/BeltManager.h"
#include "play/Medal.h"
#include "play/PinForm.h"

namespace {

// Hands out scripted draws in order (0 once they run out).
struct Script {
    std::deque<int> values;
    // The returned function ignores the range it is asked for, so a script has to list values that
    // suit the draw at that position. It keeps a pointer to this Script, which must therefore
    // outlive it.
    Medal::Draw draw() {
        return [this](int, int) {
            if (values.empty()) return 0;
            int v = values.front();
            values.pop_front();
            return v;
        };
    }
};

}  // namespace

TEST(MedalRules, TargetColumnsAtEdgesAndInTheMiddle) {
    struct Case {
        int o;
        bool rowChange, right;
        int f, expect;
    };
    // With a row change the medal moves one column, and at an edge it turns back: 12 to the right
    // gives 11. Within a row it moves two columns for f 0 and four for f 1. When four do not fit,
    // two are tried, so 10 gives 12. When two do not fit either, it goes two the other way, so 11
    // gives 9.
    for (const Case c : {
             Case{5, true, true, 0, 6}, Case{12, true, true, 0, 11}, Case{5, true, false, 0, 4},
             Case{0, true, false, 0, 1}, Case{4, false, true, 1, 8}, Case{10, false, true, 1, 12},
             Case{11, false, true, 1, 9}, Case{4, false, true, 0, 6}, Case{12, false, true, 0, 10},
             Case{6, false, false, 1, 2}, Case{3, false, false, 1, 1}, Case{1, false, false, 0, 3},
         })
        EXPECT_EQ(Medal::targetColumn(c.o, c.rowChange, c.right, c.f, 12), c.expect)
            << "o " << c.o << " change " << c.rowChange << " right " << c.right << " f " << c.f;
}

TEST(MedalRules, PinColumnsAndPathMiddlePoints) {
    EXPECT_EQ(PinForm::columnOf("PinRR", true), 10);
    EXPECT_EQ(PinForm::columnOf("PinRR", false), 9);
    EXPECT_EQ(PinForm::columnOf("Pin4_5", true), 8);
    EXPECT_EQ(PinForm::columnOf("Nail", false), 1);
    Medal::Bounce up = Medal::Bounce::UP, down = Medal::Bounce::DOWN;
    // nextRow also changes the bounce it is given. Row 0 has nothing above it and row 3 nothing
    // below it, so the row stays and the bounce becomes ACROSS.
    EXPECT_EQ(Medal::nextRow(0, up), 0);
    EXPECT_EQ(up, Medal::Bounce::ACROSS);
    EXPECT_EQ(Medal::nextRow(3, down), 3);
    EXPECT_EQ(down, Medal::Bounce::ACROSS);
    const engine::Vec3 m = Medal::middlePoint({0, 0, 0}, {0.4f, -0.1f, 0}, Medal::Bounce::DOWN);
    // For a hop down the middle point lies at three quarters of the way, 0.3 of 0.4, and 0.03
    // above the start. For a hop across it lies halfway, at 0.2, and 0.06 above the start.
    EXPECT_FLOAT_EQ(m.x, 0.3f);
    EXPECT_FLOAT_EQ(m.y, 0.03f);
    const engine::Vec3 a = Medal::middlePoint({0, 0, 0}, {0.4f, 0.f, 0}, Medal::Bounce::ACROSS);
    EXPECT_FLOAT_EQ(a.x, 0.2f);
    EXPECT_FLOAT_EQ(a.y, 0.06f);
}

// A hand-made board: one bottom-row pin with a belt under each ray, plus a top-row pin.
class BottomRow : public ::testing::Test {
protected:
    engine::Engine eng;
    engine::GameObject* medal = nullptr;
    engine::GameObject* pin = nullptr;
    engine::GameObject* top = nullptr;
    engine::GameObject* leftBelt = nullptr;
    engine::GameObject* rightBelt = nullptr;

    void SetUp() override {
        // The layer has to exist before the belts are assigned to it by name in the scene builder.
        engine::Layers::add("BELT");
        PinForm::pinXpos.assign(13, 0.f);
        // The 13 columns run from -0.6 to 0.6 and the four rows from 0.3 down to 0, so column 6
        // stands at x 0 and the bottom row at y 0.
        for (int c = 0; c < 13; ++c) PinForm::pinXpos[c] = -0.6f + 0.1f * c;
        for (int r = 0; r < 4; ++r) PinForm::pinYpos[r] = 0.3f - 0.1f * r;
        eng.scenes().registerScene("T", [this](engine::Scene& s) {
            pin = &s.createObject("Pin4_4");
            pin->setTag("PinLine4");
            top = &s.createObject("Pin3");
            top->setTag("PinLine1");
            leftBelt = &belt(s, "Belt10", -0.07f);
            rightBelt = &belt(s, "Belt10", 0.06f);
            // The name carries the medal's orders: the belt it has to reach and the amount to show
            // there, split by semicolons.
            medal = &s.createObject("Medal;Belt10;50");
            medal->addComponent<Medal>();
        });
        // The object pointers of the fixture are filled by the builder above, so tests may use
        // them only once the scene has been loaded.
        eng.scenes().loadScene("T");
        eng.runFrame(0.02);
        eng.runFrame(0.02);
    }
    engine::GameObject& belt(engine::Scene& s, const char* name, float x) {
        auto& b = s.createObject(name);
        b.setLayer("BELT");
        b.setTag("Belt");
        // The belts lie 0.1 below the bottom row, one to the left and one to the right of the
        // middle column. Their unequal distances, 0.07 and 0.06, let the test tell the chosen side
        // from the target.
        b.transform().setLocalPosition(x, -0.1f, 0);
        b.addComponent<engine::BoxCollider>(engine::Vec2{0.05f, 0.04f});
        return b;
    }
    Medal& m() { return *medal->getComponent<Medal>(); }
};

TEST_F(BottomRow, BothBeltsSeenPicksRightUpToFiftyThenLeft) {
    for (auto [draw, right] : {std::pair{50, true}, std::pair{51, false}, std::pair{0, true}, std::pair{99, false}}) {
        // planHop sets this flag when it chooses a belt, so it must be cleared before the next
        // case for the last check to mean anything.
        m().noCollider = false;
        // The third draw picks the side when both belts match: up to 50 goes right, 51 and above
        // goes left.
        Script s{{10, 0, draw}};
        const auto plan = m().planHop(*pin, s.draw());
        EXPECT_TRUE(plan.toBelt) << draw;
        EXPECT_EQ(plan.right, right) << draw;
        // The target is the x of the belt that was found, not a column of the pin grid.
        EXPECT_FLOAT_EQ(plan.target.x, right ? 0.06f : -0.07f);
        EXPECT_TRUE(m().noCollider);
    }
}

TEST_F(BottomRow, NoMatchingBeltNeverGoesDown) {
    // Both belts in the scene are called Belt10, so a medal meant for Belt100 finds no match under
    // either side.
    medal->setName("Medal;Belt100;5");
    for (auto [draw, kind] : {std::pair{70, Medal::Bounce::UP}, std::pair{69, Medal::Bounce::ACROSS}}) {
        // Without a belt the third draw chooses the bounce: 70 goes up and 69 across. Down is no
        // choice here, as the medal would leave the pins above a wrong belt.
        Script s{{0, 1, draw, 0}};
        const auto plan = m().planHop(*pin, s.draw());
        EXPECT_FALSE(plan.toBelt);
        EXPECT_EQ(plan.kind, kind);
        // The pin is in row index 3, so a hop up ends in row 2 and a hop across stays in row 3.
        EXPECT_FLOAT_EQ(plan.target.y, PinForm::pinYpos[kind == Medal::Bounce::UP ? 2 : 3]);
    }
    EXPECT_FALSE(m().noCollider);
}

TEST_F(BottomRow, TopRowAlwaysDownAndEdgesForceTheDirection) {
    Script s{{99, 0, 0}};
    EXPECT_EQ(m().planHop(*top, s.draw()).kind, Medal::Bounce::DOWN);
    // At either end of a row the side is forced inwards: right from PinL, left from PinR. The
    // second draw differs between the two scripts to show that it does not matter there.
    top->setName("PinL");
    Script l{{0, 0, 0}};
    EXPECT_TRUE(m().planHop(*top, l.draw()).right);
    top->setName("PinR");
    Script r{{0, 1, 0}};
    EXPECT_FALSE(m().planHop(*top, r.draw()).right);
}

TEST_F(BottomRow, AfterTheJumpPinsAreIgnoredAndAnyBeltDestroysTheMedal) {
    // Setting the flag by hand puts the medal in the state that planHop leaves after choosing a
    // belt.
    m().noCollider = true;
    const engine::Vec3 before = medal->transform().position();
    medal->sendTriggerEnter(*top);
    eng.runFrame(0.1);
    // Exact equality is intended: a hop started by the pin would have moved the medal within this
    // 0.1 s.
    EXPECT_EQ(medal->transform().position(), before);
    medal->sendTriggerEnter(*rightBelt);
    EXPECT_TRUE(medal->isPendingDestroy());
}

TEST_F(BottomRow, TouchingThePinTheHopLeftDoesNotReplanIt) {
    // A hop curves back through the pin it left; replanning there kept a medal bouncing off
    // one pin for ever. Two medals make the same hop; the second touches the pin again.
    auto& twin = eng.scenes().activeScene().createObject("Medal;Belt10;50");
    twin.addComponent<Medal>();
    eng.runFrame(0.02);
    auto hop = [&](engine::GameObject& m, bool touchAgain) {
        // The same seed before the first touch gives both medals the same draws and so the same
        // hop.
        eng.random().seed(7);
        m.sendTriggerEnter(*top);
        eng.runFrame(0.1);
        if (touchAgain) {
            // Another seed in mid-hop makes a new plan likely to draw other numbers, so a replan
            // would show up as a different position.
            eng.random().seed(99);
            m.sendTriggerEnter(*top);
        }
        eng.runFrame(0.2);
        return m.transform().position();
    };
    const engine::Vec3 once = hop(*medal, false);
    // The positions can be compared exactly because both hops start at the same place and run
    // through frames of the same lengths.
    EXPECT_EQ(hop(twin, true), once);
}

TEST(Conveyor, SixBeltsLoopOverSixHundredUnits) {
    engine::Engine eng;
    BeltManager* mgr = nullptr;
    // The list gives the order in which the templates are used. Counting straight up makes belt 3
    // the fourth template, Belt10.
    Global::beltList = {0, 1, 2, 3, 4, 5};
    eng.scenes().registerScene("T", [&](engine::Scene& s) {
        auto& templates = s.createObject("Templates");
        templates.setActive(false);
        auto& conveyor = s.createObject("Conveyor");
        mgr = &conveyor.addComponent<BeltManager>();
        for (const char* n : {"BeltX", "BeltSpin", "BeltDrug", "Belt10", "Belt50", "Belt100"})
            mgr->beltList.push_back(&templates.createChild(n));
    });
    eng.scenes().loadScene("T");
    eng.runFrame(0.02);
    eng.runFrame(0.02);
    ASSERT_EQ(mgr->beltItem.size(), 6u);
    // Six belts at 100 units each make up the loop, and this is the distance by which a belt is
    // moved when it wraps.
    EXPECT_FLOAT_EQ(mgr->itemTotalWidth, 600.f);
    EXPECT_EQ(mgr->beltItem[3]->name(), "Belt10");
    for (auto* b : mgr->beltItem) b->transform().setLocalPosition(b->transform().localPosition().x, 0, 0);
    const float x0 = -355.f;
    mgr->beltItem[0]->transform().setLocalPosition(x0, 0, 0);
    // The conveyor moves 45 units a second, so this time means 146 units. From -355 the belt gets
    // to -501, just past the limit, and adding 600 puts it at 99.
    mgr->advance(146.f / 45.f);  // the first belt passes -500
    EXPECT_NEAR(mgr->beltItem[0]->transform().localPosition().x, x0 - 146.f + 600.f, 1e-3);
}

TEST_F(PlayScene, AMedalReachesItsServerChosenBeltAndShowsItsAmount) {
    auto& dropper = *DropperManager::instance;
    // The call stands for the server's decision: belt kind 3, which is Belt10, with an amount of
    // 50. The route itself is still left to the medal.
    dropper.coinDropStart(3, 50);
    // The balance still shows the fixture's 100,000, so starting the drop here does not take the
    // price.
    EXPECT_EQ(game().medalText->text, "100,000");
    int finishes = 0;
    ASSERT_EQ(dropper.gameObject().childCount(), 1u);
    // The server keeps pinging meanwhile, as a live one does.
    for (int i = 0; i < 120 * 60 && dropper.gameObject().childCount() > 0; ++i) {
        // One ping in 120 frames is one every 2 s, well under the 6 s of silence that would start
        // a reconnect. The loop gives the medal at most 120 s.
        if (i % 120 == 0) sendPing();
        frames(1);
    }
    ASSERT_EQ(dropper.gameObject().childCount(), 0u) << "the medal never landed";
    // The answers to the pings are in the same stream, so it is read to its end and the finish
    // messages are counted. A wait of 200 ms without a request ends the loop.
    while (auto m = server->readRequest(std::chrono::milliseconds(200)))
        if (GameMessages::peekType(*m) == GameMessages::MEDAL_DROP_FINISH) ++finishes;
    EXPECT_EQ(finishes, 1);
    int shown = 0;
    for (auto* belt : eng->scenes().activeScene().find("Game/UIRoot/Field/BeltManager")->getComponentsInChildren<Belt>()) {
        // Belts of the whole conveyor are looked at, so an amount on a second belt would be
        // counted too and fail the check for 1.
        if (belt->scoreText && !belt->scoreText->text.empty()) {
            ++shown;
            EXPECT_EQ(belt->gameObject().name(), "Belt10");
            EXPECT_EQ(belt->scoreText->text, "50");
        }
    }
    EXPECT_EQ(shown, 1);
}
