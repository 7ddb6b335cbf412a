/*
 * Steps the engine by known frame times and checks what an Animator does with its states: the
 * property values it writes, the events it fires, and how it loops, switches, ends and stops while
 * disabled. The states are built in code, and their tracks write to a small Sprite and to the
 * object's transform, while a Handlers component counts the events. A last test runs a particle
 * emitter twice with one seed and compares the results.
 */
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEmitter.h"
#include "engine/anim/AnimationRegistry.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Accepts "frame" and refuses other property names. The initial -1 differs from the track's
// values, so a frame that was never written cannot pass for frame 0.
struct Sprite : Component, Animatable {
    float frame = -1;
    bool setAnimatedProperty(std::string_view p, float v) override {
        if (p != "frame") return false;
        frame = v;
        return true;
    }
};

struct Handlers : Component {
    int mid = 0, end = 0, start = 0;
    void awake() override {
        registerHandler("Mid", [this] { ++mid; });
        registerHandler("End", [this] { ++end; });
        registerHandler("Begin", [this] { ++start; });
    }
};

AnimatorState makeState(std::string name, bool loop) {
    AnimatorState s;
    s.name = std::move(name);
    s.duration = 1.0f;
    s.loop = loop;
    // The events are listed out of time order, so firing must follow their times and not their
    // position here.
    s.events = {{0.5f, "Mid"}, {1.0f, "End"}, {0.0f, "Begin"}};
    // The "frame" track holds its value until the next key, while "y" is interpolated. At 0.25 s
    // the frame is therefore still 0 and y is already 25.
    s.tracks = {{"", "frame", {{0, 0}, {0.5f, 1}, {1, 2}}, true}, {"", "y", {{0, 0}, {1, 100}}, false}};
    return s;
}

// The members initialise in declaration order: the engine must exist before its scene can create
// the object, and the object before its components. The references point to things the scene owns.
struct AnimatorTest : ::testing::Test {
    Engine e;
    GameObject& obj = e.scenes().activeScene().createObject("obj");
    Handlers& h = obj.addComponent<Handlers>();
    Sprite& sprite = obj.addComponent<Sprite>();
    Animator& anim = obj.addComponent<Animator>();
    // 0.125 is exact in binary, so four frames land on 0.5 with no rounding error and the event
    // due at that time is reached.
    void frames(int n, double dt = 0.125) {
        for (int i = 0; i < n; ++i) e.runFrame(dt);
    }
};

TEST_F(AnimatorTest, OneShotEndsAtOneAndFiresEachEventOnce) {
    anim.addState(makeState("Score", false));
    anim.play("Score", 0);
    frames(2);
    EXPECT_EQ(h.start, 1);
    EXPECT_EQ(h.mid, 0);
    EXPECT_FLOAT_EQ(sprite.frame, 0);
    EXPECT_NEAR(obj.transform().localPosition().y, 25, 1e-3);
    frames(2);  // exactly at 0.5
    EXPECT_EQ(h.mid, 1);
    EXPECT_FLOAT_EQ(sprite.frame, 1);
    frames(20);
    EXPECT_EQ(h.mid, 1);
    EXPECT_EQ(h.end, 1);
    EXPECT_FLOAT_EQ(anim.normalizedTime(), 1);
    EXPECT_FALSE(anim.isPlaying());
    EXPECT_FLOAT_EQ(sprite.frame, 2);
}

TEST_F(AnimatorTest, BigFrameAndLoopsFireOncePerPass) {
    anim.addState(makeState("Spin", true));
    anim.play("Spin", 0);
    e.runFrame(0.3);   // maximum frame time clamps at 0.333 s, so use frames below it
    e.runFrame(0.3);
    e.runFrame(0.3);
    e.runFrame(0.3);   // t = 1.2: one wrap
    EXPECT_EQ(h.mid, 1);
    EXPECT_EQ(h.end, 1);
    EXPECT_EQ(h.start, 2);
    // Going from 1.2 to 4.2 passes the middle at 1.5, 2.5 and 3.5 and the wrap at 2, 3 and 4, so
    // each counter rises by 3. Normalized time keeps the completed passes and is not reduced to
    // 0.2.
    anim.setSpeed(10);  // each frame now covers 3 passes
    e.runFrame(0.3);    // t = 4.2
    EXPECT_EQ(h.mid, 4);
    EXPECT_EQ(h.end, 4);
    EXPECT_EQ(h.start, 5);
    EXPECT_NEAR(anim.normalizedTime(), 4.2f, 1e-3);
    EXPECT_TRUE(anim.isPlaying());
}

TEST_F(AnimatorTest, PlayRebindAndUnknownState) {
    anim.addState(makeState("Idle", true));
    anim.addState(makeState("Hit", false));
    EXPECT_EQ(anim.currentState(), "Idle");  // default from awake... set once states exist
    anim.play("Hit");
    frames(4);
    EXPECT_TRUE(anim.play("Hit"));  // same state without a time: keeps going
    EXPECT_NEAR(anim.normalizedTime(), 0.5f, 1e-4);
    anim.play("Hit", 0);
    EXPECT_FLOAT_EQ(anim.normalizedTime(), 0);
    // An unknown name returns false and leaves the current state as it was.
    EXPECT_FALSE(anim.play("Nope"));
    EXPECT_EQ(anim.currentState(), "Hit");
    anim.rebind();
    EXPECT_EQ(anim.currentState(), "Idle");
    EXPECT_FLOAT_EQ(anim.time(), 0);
}

TEST_F(AnimatorTest, EventSwitchingStateStopsOldEvents) {
    AnimatorState a = makeState("A", false);
    a.events = {{0.25f, "Go"}, {0.5f, "Mid"}};
    anim.addState(a);
    anim.addState(makeState("B", true));
    // The handler switches state while A's events are being processed. A uses two of the eight
    // frames to reach 0.25 s, and B's remaining six take it to 0.75 s, past its own "Mid" at 0.5
    // s. A count of 2 would mean A's later event had still fired.
    h.registerHandler("Go", [this] { anim.play("B", 0); });
    anim.play("A", 0);
    frames(8);
    EXPECT_EQ(anim.currentState(), "B");
    // A's "Mid" never ran; B ran a full second and fired its own.
    EXPECT_EQ(h.mid, 1);
}

TEST_F(AnimatorTest, NextStateAfterOneShotAndNoUpdateWhileDisabled) {
    AnimatorState once = makeState("Open", false);
    once.next = "Idle";
    anim.addState(makeState("Idle", true));
    anim.addState(once);
    anim.play("Open", 0);
    // Eight frames complete the one second of "Open", and the ninth is past the hand-over to
    // "Idle".
    frames(9);
    EXPECT_EQ(anim.currentState(), "Idle");
    const float t = anim.time();
    anim.setEnabled(false);
    frames(3);
    EXPECT_FLOAT_EQ(anim.time(), t);
}

TEST(Particles, EmitMoveAndExpireDeterministically) {
    // Every call builds its own engine, so two runs share nothing but the seed.
    auto run = [](std::uint32_t seed) {
        Engine::Options o;
        o.seed = seed;
        Engine e(o);
        auto& go = e.scenes().activeScene().createObject("fx");
        go.transform().setLocalPosition(5, 5);
        auto& p = go.addComponent<ParticleEmitter>();
        p.rate = 8;
        // Equal limits fix the lifetime at 0.5 s. Emission stops after 1 s, so the last particle
        // is gone by about 1.5 s, well within the 20 further frames (2.5 s) run below.
        p.lifetimeMin = p.lifetimeMax = 0.5f;
        p.duration = 1;
        for (int i = 0; i < 4; ++i) e.runFrame(0.125);  // 0.5 s: 4 particles emitted
        // The positions are copied while the particles still exist, because the later frames empty
        // the emitter.
        std::vector<Vec3> out;
        for (auto& q : p.particles()) out.push_back(q.position);
        EXPECT_EQ(p.particles().size(), 4u);
        for (int i = 0; i < 20; ++i) e.runFrame(0.125);
        EXPECT_FALSE(p.isAlive());
        return out;
    };
    // The comparison is exact, with no tolerance: the same seed and frame times must give
    // identical positions.
    EXPECT_EQ(run(7), run(7));
}

} // namespace
