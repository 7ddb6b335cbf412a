/*
 * Tests tweens, which animate an object's properties over time, along with sequences, path
 * sampling and easing curves. Tweens are made through the engine's TweenManager, adjusted by
 * chained setters and advanced by runFrame, so the tests step a known number of frames and read
 * the value reached. Binding a tween to an object makes it pause while the object is inactive and
 * vanish when it is destroyed. The manager's count shows whether finished or killed tweens were
 * released.
 */
#include "engine/anim/CatmullRom.h"
#include "engine/anim/Fadeable.h"
#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// The alpha is a plain member, so fading can be tested without anything being drawn.
struct Panel : Component, Fadeable {
    float a = 1;
    float alpha() const override { return a; }
    void setAlpha(float v) override { a = v; }
};

struct TweenTest : ::testing::Test {
    Engine e;
    TweenManager& tw = e.tweens();
    GameObject& obj = e.scenes().activeScene().createObject("obj");
    // 0.125 s is exact in binary, so durations land on frame boundaries.
    void frames(int n, double dt = 0.125) {
        for (int i = 0; i < n; ++i) e.runFrame(dt);
    }
};

TEST_F(TweenTest, MoveReachesTargetAndCompletesOnce) {
    int done = 0;
    // Linear easing makes the halfway value predictable: four of eight frames give x = 5.
    tw.localMove(obj, {10, 0, 0}, 1.0f).setEase(Ease::Linear).onComplete([&] { ++done; });
    frames(4);
    EXPECT_NEAR(obj.transform().localPosition().x, 5, 1e-4);
    frames(4);
    EXPECT_FLOAT_EQ(obj.transform().localPosition().x, 10);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(tw.count(), 0u);
}

TEST_F(TweenTest, KilledMidwayFiresNoCompletion) {
    int done = 0;
    auto h = tw.scale(obj, 3.0f, 1.0f).onComplete([&] { ++done; });
    tw.fade(obj, obj.addComponent<Panel>(), 0, 1.0f).onComplete([&] { ++done; });
    frames(4);
    // Both tweens on the object are hit, the scale and the fade, and the result is how many were
    // killed.
    EXPECT_EQ(tw.killAll(obj), 2);
    // Taken after the kill, so equality later means that nothing wrote to the scale any more.
    const float midScale = obj.transform().localScale().x;
    frames(10);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(h.isActive());
    EXPECT_FLOAT_EQ(obj.transform().localScale().x, midScale);
    h.setEase(Ease::Linear).kill();  // a dead handle is a no-op
}

TEST_F(TweenTest, KillWithCompleteJumpsToEnd) {
    int done = 0;
    tw.localMove(obj, {0, 7, 0}, 2.0f).onComplete([&] { ++done; });
    frames(1);
    // With true the tween jumps to its end value and its completion callback runs. Only 0.125 s of
    // 2 s had passed, so y = 7 cannot come from normal progress.
    tw.killAll(obj, true);
    EXPECT_FLOAT_EQ(obj.transform().localPosition().y, 7);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, DiesWithItsObjectAndPausesWhileInactive) {
    int done = 0;
    auto& other = e.scenes().activeScene().createObject("other");
    tw.localMove(other, {1, 0, 0}, 0.5f).onComplete([&] { ++done; });
    tw.localMove(obj, {1, 0, 0}, 0.5f).setEase(Ease::Linear);
    frames(1);
    obj.setActive(false);
    other.destroy();
    frames(10);
    EXPECT_EQ(done, 0);
    // Only the paused tween is left; the one on the destroyed object is gone without calling
    // onComplete.
    EXPECT_EQ(tw.count(), 1u);
    EXPECT_NEAR(obj.transform().localPosition().x, 0.25f, 1e-4);  // frozen while inactive
    obj.setActive(true);
    // One frame covered 0.125 / 0.5 = a quarter of the way, and three more supply the rest, so the
    // time spent inactive does not count.
    frames(3);
    EXPECT_FLOAT_EQ(obj.transform().localPosition().x, 1);
}

TEST_F(TweenTest, IgnoreTimeScaleAndDelay) {
    e.time().setTimeScale(0);
    tw.localMove(obj, {4, 0, 0}, 0.5f).setIgnoreTimeScale();
    auto& b = e.scenes().activeScene().createObject("b");
    tw.localMove(b, {4, 0, 0}, 0.5f);
    // 0.625 s of real time exceeds the 0.5 s duration, yet at scale 0 only the tween told to
    // ignore the scale moves.
    frames(5);
    EXPECT_FLOAT_EQ(obj.transform().localPosition().x, 4);
    EXPECT_FLOAT_EQ(b.transform().localPosition().x, 0);

    e.time().setTimeScale(1);
    tw.localMove(b, {0, 1, 0}, 0.125f).setDelay(0.25f);
    // These two frames use up the 0.25 s delay, and the third covers the whole 0.125 s move.
    frames(2);
    EXPECT_FLOAT_EQ(b.transform().localPosition().y, 0);
    frames(1);
    EXPECT_FLOAT_EQ(b.transform().localPosition().y, 1);
}

TEST_F(TweenTest, SequenceRunsStepsInOrderWithLeftoverTime) {
    std::vector<std::string> log;
    auto seq = tw.sequence(&obj);
    // On the sequence's timeline the move runs from 0 to 0.25 s, the interval up to 0.625 s, then
    // the callback, and the scale until 0.875 s, which is seven frames.
    seq.append(tw.localMove(obj, {1, 0, 0}, 0.25f).setEase(Ease::Linear).onComplete([&] { log.push_back("moved"); }))
        .appendInterval(0.375f)
        .appendCallback([&] { log.push_back("called"); })
        .append(tw.scale(obj, 2.0f, 0.25f).setEase(Ease::Linear));
    seq.onComplete([&] { log.push_back("seq"); });
    EXPECT_EQ(tw.count(), 1u);  // the appended tweens belong to the sequence
    frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"moved"}));
    frames(3);  // t = 0.625: interval over
    EXPECT_EQ(log, (std::vector<std::string>{"moved", "called"}));
    frames(1);
    // At 0.75 s the scale step is halfway from 1 to 2.
    EXPECT_NEAR(obj.transform().localScale().x, 1.5f, 1e-4);
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"moved", "called", "seq"}));
    EXPECT_FLOAT_EQ(obj.transform().localScale().x, 2);
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
    // Yoyo plays the second loop backwards, so the two loops take 0.5 s and end at the starting
    // point, not at the target.
    tw.localMove(obj, {1, 0, 0}, 0.25f).setEase(Ease::Linear).setLoops(2, LoopType::Yoyo);
    frames(2);
    EXPECT_NEAR(obj.transform().localPosition().x, 1, 1e-4);
    frames(2);
    EXPECT_NEAR(obj.transform().localPosition().x, 0, 1e-4);
    EXPECT_EQ(tw.count(), 0u);
}

TEST_F(TweenTest, CatmullRomPathPassesThroughItsPoints) {
    const std::vector<Vec3> pts{{0, 0, 0}, {10, 5, 0}, {20, 0, 0}, {30, 10, 0}};
    const auto line = sampleCatmullRom(pts, 10);
    // Three segments of ten samples plus the final point make 31, which puts control point i at
    // index i * 10.
    ASSERT_EQ(line.size(), 31u);
    for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(line[i * 10], pts[i]);

    // Moving along it: every point is hit at its share of the time (linear ease).
    tw.path(obj, {pts.begin() + 1, pts.end()}, 0.375f).setEase(Ease::Linear);
    // The path was given only the last three points, since the object already stands on the first.
    // That leaves three segments of 0.125 s, one per frame.
    for (std::size_t i = 1; i < pts.size(); ++i) {
        frames(1);
        const Vec3 p = obj.transform().position();
        EXPECT_NEAR(p.x, pts[i].x, 1e-3);
        EXPECT_NEAR(p.y, pts[i].y, 1e-3);
    }
    EXPECT_EQ(tw.count(), 0u);
}

TEST_F(TweenTest, FloatTweenAndFadeWithoutFadeable) {
    float v = 0;
    // With no owner the tween is not tied to any object's lifetime; its value goes to the callback
    // only.
    tw.tweenFloat(nullptr, 2, 4, 0.25f, [&](float x) { v = x; }).setEase(Ease::Linear);
    bool faded = false;
    tw.fade(obj, 0, 0.125f).onComplete([&] { faded = true; });  // nothing to fade: only takes its time
    frames(1);
    EXPECT_NEAR(v, 3, 1e-4);
    EXPECT_TRUE(faded);
    frames(1);
    EXPECT_FLOAT_EQ(v, 4);
}

TEST(Ease, EndpointsAndOvershoot) {
    for (Ease ease : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutBack, Ease::OutBounce,
                      Ease::InOutCubic, Ease::InOutBack}) {
        // The curve must start at 0 and end at 1 even when it overshoots between them, or a
        // finished tween would miss its target.
        EXPECT_FLOAT_EQ(applyEase(ease, 0), 0);
        EXPECT_FLOAT_EQ(applyEase(ease, 1), 1);
    }
    EXPECT_GT(applyEase(Ease::OutBack, 0.7f), 1.0f);
    EXPECT_FLOAT_EQ(applyEase(Ease::InOutQuad, 0.5f), 0.5f);
    EXPECT_EQ(easeFromName("OutBack"), Ease::OutBack);
    // An unknown name gives an empty optional, leaving the choice of a fallback to the caller.
    EXPECT_EQ(easeFromName("nope"), std::nullopt);
}

} // namespace
