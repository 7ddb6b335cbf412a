/*
 * Tests the frame loop, the clock, random numbers and delayed calls by feeding runFrame chosen
 * frame lengths, so results do not depend on real time. A probe system and a Recorder share one
 * log to show the order of phases and count fixed steps. Clock tests separate the clamped, scaled
 * delta from real elapsed time. Delayed calls belong to a game object, follow scaled time, and end
 * when that object is disabled or destroyed.
 */
#include "Recorder.h"

#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Invoker.h"
#include "engine/time/Random.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct PhaseProbe : EngineSystem {
    // Borrowed, and the engine owns the probe, so the tests declare the log before the engine.
    std::vector<std::string>* log;
    int fixed = 0;
    explicit PhaseProbe(std::vector<std::string>* l) : log(l) {}
    void pollEvents(Engine&) override { log->push_back("events"); }
    void fixedStep(Engine&, float dt) override {
        ++fixed;
        // Fixed steps have the same length whatever the length of the frame.
        EXPECT_FLOAT_EQ(dt, 0.02f);
        log->push_back("physics");
    }
    void pump(Engine&) override { log->push_back("pump"); }
    void render(Engine&) override { log->push_back("render"); }
};

struct FixedCase {
    double fps;
    int frames;
    int expectedSteps;
};

TEST(FrameLoop, FixedStepsPerFrameRate) {
    // One second holds 1 / 0.02 = 50 steps at any frame rate, provided the remainder is carried
    // over. At 30 fps a frame of 0.0333 s makes one step and leaves 0.0133 s; dropping that would
    // give 30 steps instead of 50. The last two cases are single frames: 0.02 s makes a step,
    // 0.0069 s does not.
    for (const FixedCase c : {FixedCase{30, 30, 50}, FixedCase{60, 60, 50}, FixedCase{144, 144, 50},
                              FixedCase{50, 1, 1}, FixedCase{144, 1, 0}}) {
        enginetest::Log log;
        Engine e;
        auto& rec = e.scenes().activeScene().createObject("a").addComponent<enginetest::Recorder>(&log);
        // The engine takes ownership and returns a reference to the base type. The cast is valid
        // because the object just added is a PhaseProbe.
        auto& probe = static_cast<PhaseProbe&>(e.addSystem(std::make_unique<PhaseProbe>(&log)));
        for (int i = 0; i < c.frames; ++i) e.runFrame(1.0 / c.fps);
        EXPECT_EQ(rec.fixedCount, c.expectedSteps) << c.fps << " fps";
        EXPECT_EQ(probe.fixed, c.expectedSteps) << c.fps << " fps";
    }
}

TEST(FrameLoop, LongFrameIsBoundedAndDoesNotSpiral) {
    enginetest::Log log;
    Engine e;
    auto& rec = e.scenes().activeScene().createObject("a").addComponent<enginetest::Recorder>(&log);
    e.runFrame(0.016);
    const int before = rec.fixedCount;
    e.runFrame(5.0);  // a debugger pause
    // Unbounded, 5 s would ask for 250 steps.
    EXPECT_LE(rec.fixedCount - before, e.options().maxFixedStepsPerFrame);
    EXPECT_NEAR(e.time().deltaTime(), e.options().maxDeltaTime, 1e-6);
    // Real time is not clamped: it takes the full 0.016 + 5.0, unlike the delta above.
    EXPECT_NEAR(e.time().realtimeSinceStartup(), 5.016, 1e-9);
    const int afterLong = rec.fixedCount;
    e.runFrame(0.02);  // back to normal at once: no backlog
    EXPECT_LE(rec.fixedCount - afterLong, 1);
}

TEST(FrameLoop, PhasesRunInOrder) {
    enginetest::Log log;
    Engine e;
    e.addSystem(std::make_unique<PhaseProbe>(&log));
    auto& a = e.scenes().activeScene().createObject("a");
    a.addComponent<enginetest::Recorder>(&log);
    // Also stays below one fixed step. The 0.016 s left over plus the next 0.02 s make 0.036 s, so
    // exactly one "physics" entry follows.
    e.runFrame(0.016);  // start only
    log.clear();
    // A delay of 0 does not run the call here; it waits for the next frame and comes after update.
    e.invoker().invoke(a, "late", 0, [&] { log.push_back("invoke"); });
    e.runFrame(0.02);
    EXPECT_EQ(log, (enginetest::Log{"events", "physics", "a.update", "invoke", "pump", "render"}));
}

TEST(Time, ScaleSmoothingAndBadInput) {
    Engine e;
    e.time().setTimeScale(0.5f);
    e.runFrame(0.1);
    EXPECT_FLOAT_EQ(e.time().deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(e.time().unscaledDeltaTime(), 0.1f);
    e.time().setTimeScale(1);
    // Enough steady frames to push the earlier 0.05 out of the average, so the spike gives exactly
    // (0.18 + 0.12) / 10 = 0.03.
    for (int i = 0; i < 20; ++i) e.runFrame(0.02);
    e.runFrame(0.12);  // one spike moves the average by a tenth of it
    EXPECT_NEAR(e.time().smoothDeltaTime(), (9 * 0.02 + 0.12) / 10, 1e-5);
    // Negative and NaN lengths count as frames of zero length. They are still counted, hence 1 +
    // 20 + 1 + 2 = 24 below.
    e.runFrame(-1);
    e.runFrame(std::nan(""));
    EXPECT_EQ(e.time().deltaTime(), 0);
    e.time().setTimeScale(-3);
    EXPECT_EQ(e.time().timeScale(), 0);
    EXPECT_EQ(e.time().frameCount(), 24u);
}

TEST(Random, SeededRangesAreRepeatableAndInclusive) {
    Random a(42), b(42);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 500; ++i) {
        const int v = a.range(1, 3);
        EXPECT_EQ(v, b.range(1, 3));
        EXPECT_TRUE(v >= 1 && v <= 3);
        sawLow |= v == 1;
        sawHigh |= v == 3;
        const float f = a.value();
        // Drawn and discarded to keep b in step with a; otherwise the next pair of range calls
        // would differ.
        b.value();
        EXPECT_TRUE(f >= 0 && f < 1);
    }
    // Both ends of an integer range can be drawn, unlike value(), which stays below 1.
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(2.5f, 2.5f), 2.5f);
    const int r = a.range(9, 7);  // reversed ends
    EXPECT_TRUE(r >= 7 && r <= 9);
}

struct InvokeTest : ::testing::Test {
    Engine e;
    GameObject* obj = &e.scenes().activeScene().createObject("obj");
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) e.runFrame(dt);
    }
};

TEST_F(InvokeTest, FiresOnceAfterDelayAndCancelsByName) {
    int a = 0, b = 0;
    e.invoker().invoke(*obj, "a", 0.25, [&] { ++a; });
    e.invoker().invoke(*obj, "b", 0.25, [&] { ++b; });
    // A second call under the same name joins the first and does not replace it. This one fires
    // within 0.2 s while the other is still pending.
    e.invoker().invoke(*obj, "b", 0.05, [&] { ++b; });
    frames(2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(e.invoker().isInvoking(*obj, "b"));
    // Removes the remaining call, so b stays at 1 although the frames below run well past 0.25 s.
    e.invoker().cancel(*obj, "b");
    EXPECT_FALSE(e.invoker().isInvoking(*obj, "b"));
    frames(5);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(e.invoker().isInvoking(*obj, "a"));
}

TEST_F(InvokeTest, EndsWithItsObjectAndHonoursTimeScale) {
    int fired = 0;
    e.invoker().invoke(*obj, "x", 0.1, [&] { ++fired; });
    obj->setActive(false);
    obj->setActive(true);
    frames(3);
    EXPECT_EQ(fired, 0);  // cancelled by the disable

    e.invoker().invoke(*obj, "x", 0.3, [&] { ++fired; });
    e.time().setTimeScale(0);
    // Ten frames at scale 0 add nothing to the 0.3 s delay; the four frames at scale 1 below
    // supply 0.4 s.
    frames(10);
    EXPECT_EQ(fired, 0);
    e.time().setTimeScale(1);
    frames(4);
    EXPECT_EQ(fired, 1);

    e.invoker().invoke(*obj, "x", 0.25, [&] { ++fired; });
    obj->destroy();  // gone at the end of this frame, before the call is due
    // The call would be due in the third frame, two frames after its object went away.
    frames(3);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(e.invoker().count(), 0u);
}

TEST_F(InvokeTest, RepeatingAndNotOnInactive) {
    int n = 0;
    e.invoker().invokeRepeating(*obj, "tick", 0.1, 0.2, [&] { ++n; });
    frames(10);  // t = 1.0: fires at 0.1, 0.3, 0.5, 0.7, 0.9
    EXPECT_EQ(n, 5);
    e.invoker().cancelAll(*obj);
    obj->setActive(false);
    // Refused outright on an inactive object, not postponed: if reactivation revived it, n would
    // become 105.
    e.invoker().invoke(*obj, "late", 0, [&] { n += 100; });
    obj->setActive(true);
    frames(2);
    EXPECT_EQ(n, 5);
}

} // namespace
