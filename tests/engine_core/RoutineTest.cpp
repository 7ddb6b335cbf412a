/*
 * Tests coroutines that components start and the engine resumes frame by frame: waiting, nesting,
 * stopping, failing and cleaning up. The Steps component supplies the coroutine bodies, and a
 * guard object inside them counts the frames still allocated, so a leak shows as a count above
 * zero. Starting a routine runs it up to its first real wait, and later progress needs runFrame.
 * The tests check both that guard count and the scheduler's own count of routines, because a
 * routine could leave one and still linger in the other.
 */
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Routine.h"
#include "engine/time/RoutineScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Counts live coroutine frames through a guard object kept in each frame.
struct FrameGuard {
    // Borrowed from the test, since the counter must still exist when the last coroutine frame is
    // destroyed.
    int* live;
    explicit FrameGuard(int* l) : live(l) { ++*live; }
    ~FrameGuard() { --*live; }
};

struct Steps : Component {
    explicit Steps(int* liveFrames) : frames(*liveFrames) {}
    std::vector<std::string> log;
    int& frames;  // outside the component, so it can be read after the component is gone
    bool ready = false;

    Routine inner() {
        // A local of the coroutine body, so it is built when the body starts and destroyed with
        // the frame, whether the routine finishes or is dropped while suspended.
        FrameGuard g(&frames);
        log.push_back("inner-start");
        co_await NextFrame();
        log.push_back("inner-end");
    }
    Routine outer() {
        FrameGuard g(&frames);
        log.push_back("outer-start");
        // outer stays suspended until inner has finished, so two coroutine frames are alive during
        // this wait.
        co_await inner();
        log.push_back("after-inner");
        co_await WaitSeconds(1.0);
        log.push_back("after-wait");
        co_await WaitUntil([this] { return ready; });
        log.push_back("done");
    }
    Routine forever() {
        FrameGuard g(&frames);
        for (;;) {
            // Gives control back once per frame; without it the loop would never return to the
            // engine.
            co_await NextFrame();
            log.push_back("tick");
        }
    }
    Routine throws() {
        log.push_back("before-throw");
        co_await NextFrame();
        // Thrown on resumption inside runFrame and not inside startRoutine, so the scheduler has
        // to deal with it.
        throw std::runtime_error("boom");
    }
};

struct RoutineTest : ::testing::Test {
    // Declared before the engine, so it is destroyed after it and can take the decrements from
    // frames freed at shutdown. The members below depend on order too: obj needs e, and s needs
    // obj.
    int liveFrames = 0;
    Engine e;
    GameObject& obj = e.scenes().activeScene().createObject("obj");
    Steps& s = obj.addComponent<Steps>(&liveFrames);
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) e.runFrame(dt);
    }
};

TEST_F(RoutineTest, NestedWaitsRunInOrder) {
    s.startRoutine(s.outer());
    EXPECT_EQ(s.log, (std::vector<std::string>{"outer-start", "inner-start"}));  // ran to the first wait
    frames(1);
    EXPECT_EQ(s.log.back(), "after-inner");
    // The one-second wait began in the frame just run, so nine more frames of 0.1 s leave it short
    // and the tenth ends it.
    frames(9);  // 0.9 s
    EXPECT_EQ(s.log.back(), "after-inner");
    frames(1);
    EXPECT_EQ(s.log.back(), "after-wait");
    // Time alone does not end WaitUntil; it resumes once its condition holds.
    frames(3);
    EXPECT_EQ(s.log.back(), "after-wait");
    s.ready = true;
    frames(1);
    EXPECT_EQ(s.log.back(), "done");
    EXPECT_EQ(s.frames, 0);
    EXPECT_EQ(e.routines().count(), 0u);
}

TEST_F(RoutineTest, WaitSecondsFollowsTimeScaleRealtimeDoesNot) {
    bool scaled = false, real = false;
    // Flags arrive as parameters because a coroutine copies those into its frame, whereas captures
    // would stay behind in the lambda object.
    auto wait = [](bool* flag, bool realtime) -> Routine {
        if (realtime) co_await WaitSecondsRealtime(0.5);
        else co_await WaitSeconds(0.5);
        *flag = true;
    };
    e.time().setTimeScale(0.5f);
    s.startRoutine(wait(&scaled, false));
    s.startRoutine(wait(&real, true));
    frames(5);  // 0.5 s real, 0.25 s scaled
    EXPECT_TRUE(real);
    EXPECT_FALSE(scaled);
    // Ten frames now make 1.0 s real and 0.5 s at half speed, which is what the scaled wait needs.
    frames(5);
    EXPECT_TRUE(scaled);
}

TEST_F(RoutineTest, StopsAndFreesFramesWhenOwnerDisabledOrDestroyed) {
    s.startRoutine(s.outer());
    s.startRoutine("loop", s.forever());
    // One frame each for outer, the inner it awaits, and forever.
    EXPECT_EQ(s.frames, 3);
    obj.setActive(false);
    EXPECT_EQ(s.frames, 0);  // freed at once, nested frame included
    obj.setActive(true);
    frames(3);
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "tick"), 0);  // not resumed by re-enabling

    s.startRoutine(s.forever());
    frames(2);
    obj.destroy();
    frames(1);
    // Reads the fixture's counter directly, because s was destroyed together with its object and
    // can no longer be used.
    EXPECT_EQ(liveFrames, 0);
    EXPECT_EQ(e.routines().count(), 0u);
}

TEST_F(RoutineTest, StopByNameAndNotOnInactiveObject) {
    s.startRoutine("loop", s.forever());
    EXPECT_TRUE(e.routines().isRunning(obj, "loop"));
    frames(2);
    s.stopRoutine("loop");
    EXPECT_FALSE(e.routines().isRunning(obj, "loop"));
    EXPECT_EQ(s.frames, 0);
    obj.setActive(false);
    // Starting on an inactive object is refused with id 0, and the routine passed in is dropped
    // without running.
    EXPECT_EQ(e.routines().start(obj, s.forever()), 0u);
    EXPECT_EQ(s.frames, 0);
}

TEST_F(RoutineTest, RoutineDisablingItsOwnObjectEndsSafely) {
    auto selfStop = [](GameObject* o, int* after) -> Routine {
        co_await NextFrame();
        // The call returns into a routine that has already been ended, so the body carries on to
        // its next await and is not resumed from there.
        o->setActive(false);  // ends this very routine
        co_await NextFrame();
        ++*after;
    };
    int after = 0;
    s.startRoutine(selfStop(&obj, &after));
    frames(3);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(e.routines().count(), 0u);
}

TEST_F(RoutineTest, CompletionDeliversValueOrEndsRoutine) {
    Completion<std::string> answer;
    Completion<int> failing;
    std::string got;
    bool afterFail = false;
    // Takes the Completion by value, yet completing the test's own object reaches this copy, so
    // copies share one state.
    auto wait = [](Completion<std::string> c, std::string* out) -> Routine { *out = co_await c; };
    auto waitFail = [](Completion<int> c, bool* after) -> Routine {
        co_await c;
        *after = true;
    };
    s.startRoutine(wait(answer, &got));
    s.startRoutine(waitFail(failing, &afterFail));
    frames(2);
    answer.complete("S0");
    // The first result stands; a second complete has no effect.
    answer.complete("ignored");
    failing.fail("transport");
    frames(1);
    EXPECT_EQ(got, "S0");
    // A failure ends the waiting routine at its co_await, so the line after it does not run.
    EXPECT_FALSE(afterFail);
    EXPECT_EQ(e.routines().count(), 0u);

    Completion<> ready;  // already done before the await: no suspension
    ready.complete();
    bool ran = false;
    auto now = [](Completion<> c, bool* r) -> Routine {
        co_await c;
        *r = true;
    };
    s.startRoutine(now(ready, &ran));
    // Already true when startRoutine returns, with no frame run in between.
    EXPECT_TRUE(ran);
}

TEST_F(RoutineTest, ThrowingRoutineIsLoggedAndEnded) {
    s.startRoutine(s.throws());
    // The throw happens in the first frame; the second shows that the engine keeps running
    // afterwards.
    frames(2);
    EXPECT_EQ(s.log, (std::vector<std::string>{"before-throw"}));
    EXPECT_EQ(e.routines().count(), 0u);
}

TEST(RoutineValue, UnstartedRoutineFreesItsFrame) {
    int live = 0;
    auto make = [](int* l) -> Routine {
        FrameGuard g(l);
        co_return;
    };
    { Routine r = make(&live); }
    EXPECT_EQ(live, 0);  // never ran, so the guard was never made
}

} // namespace

namespace {

TEST_F(RoutineTest, RemovedComponentTakesItsRoutinesAndCallsAlong) {
    s.startRoutine(s.forever());
    int called = 0;
    s.invoke("later", 0.5f, [&] { ++called; });
    frames(1);
    s.destroy();  // the object stays; the component goes at the end of the frame
    // Together with the earlier frame this makes 0.5 s, when the call would have been due had its
    // component stayed.
    frames(4);
    EXPECT_EQ(liveFrames, 0);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(e.routines().count(), 0u);
    EXPECT_TRUE(obj.isLive());
}

} // namespace
