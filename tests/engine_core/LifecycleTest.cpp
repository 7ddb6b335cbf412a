/*
 * Pins down when component hooks run as objects are created, switched on and off, detached,
 * destroyed and stepped through frames. Recorder components append a line for each logged hook to
 * one log in the fixture, and the tests compare that log whole or count entries in it. Hooks for
 * activation run at once inside the call that causes them, while start, update and the removal of
 * destroyed things wait for runFrame. Many checks therefore depend on whether they stand before or
 * after a runFrame call.
 */
#include "Recorder.h"

#include "engine/core/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

using namespace engine;
using enginetest::countOf;
using enginetest::Recorder;

namespace {

struct LifecycleTest : ::testing::Test {
    enginetest::Log log;  // outlives the engine, whose shutdown still logs
    Engine engine;
    // Asked for anew on each call, so it follows whichever scene is active.
    Scene& scene() { return engine.scenes().activeScene(); }
};

TEST_F(LifecycleTest, HooksRunInOrderAndStartPrecedesFirstUpdate) {
    auto& a = scene().createObject("a");
    a.addComponent<Recorder>(&log);
    EXPECT_EQ(log, (enginetest::Log{"a.awake", "a.onEnable"}));  // at once: the scene is live
    engine.runFrame(0.016);
    engine.runFrame(0.016);
    // Two frames give two updates and one start, so start runs in the same frame as the first
    // update and not one frame ahead of it.
    EXPECT_EQ(log, (enginetest::Log{"a.awake", "a.onEnable", "a.start", "a.update", "a.update"}));
}

TEST_F(LifecycleTest, ObjectMadeDuringUpdateStartsNextFrame) {
    auto& spawner = scene().createObject("spawner");
    auto& rec = spawner.addComponent<Recorder>(&log);
    rec.onUpdate = [&] {
        // The findChild test limits this to one spawn; otherwise a further child would be added in
        // each frame. The child appears while the update pass is under way, which is the case
        // under test.
        if (!spawner.findChild("child")) spawner.createChild("child").addComponent<Recorder>(&log);
    };
    engine.runFrame(0.016);
    // Created in frame 1: awake/onEnable now, but no start or update until frame 2.
    EXPECT_EQ(countOf(log, "child.start"), 0);
    EXPECT_EQ(countOf(log, "child.update"), 0);
    EXPECT_EQ(countOf(log, "child.awake"), 1);
    engine.runFrame(0.016);
    const auto start = std::find(log.begin(), log.end(), "child.start");
    const auto update = std::find(log.begin(), log.end(), "child.update");
    // start must be a real entry before its position can be compared with that of update.
    ASSERT_NE(start, log.end());
    EXPECT_LT(start, update);
}

TEST_F(LifecycleTest, ActivationFollowsTheHierarchy) {
    auto& parent = scene().createObject("p");
    auto& child = parent.createChild("c");
    child.addComponent<Recorder>(&log);
    // Switching the parent off reaches the child's component as one onDisable, though the child's
    // own flag stays on.
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    child.setActive(false);
    parent.setActive(true);  // child still off by its own flag
    // Still only the onEnable from adding the component. Neither switching the child off under an
    // inactive parent nor switching the parent back on changes whether the child is effectively
    // active, so no hook runs.
    EXPECT_EQ(countOf(log, "c.onEnable"), 1);
    child.setActive(true);
    EXPECT_EQ(countOf(log, "c.onEnable"), 2);
    EXPECT_EQ(countOf(log, "c.onDisable"), 1);
    EXPECT_EQ(countOf(log, "c.awake"), 1);
}

TEST_F(LifecycleTest, DetachedTreeIsDormantUntilAdded) {
    auto tree = GameObject::create("t");
    tree->createChild("leaf").addComponent<Recorder>(&log);
    EXPECT_TRUE(log.empty());
    // Ownership passes to the scene, and going live runs the hooks held back so far, for the
    // nested leaf as well as the root.
    scene().addRoot(std::move(tree));
    EXPECT_EQ(log, (enginetest::Log{"leaf.awake", "leaf.onEnable"}));
}

TEST_F(LifecycleTest, InactiveComponentsAndObjectsDoNotUpdate) {
    auto& a = scene().createObject("a");
    auto& rec = a.addComponent<Recorder>(&log);
    engine.runFrame(0.016);
    // Disabling the component runs onDisable while its object stays active, so the second frame
    // adds no update.
    rec.setEnabled(false);
    engine.runFrame(0.016);
    a.setActive(false);
    rec.setEnabled(true);  // enabling on an inactive object runs nothing
    engine.runFrame(0.016);
    EXPECT_EQ(countOf(log, "a.update"), 1);
    EXPECT_EQ(countOf(log, "a.onDisable"), 1);  // not again for the object: it was off already
    // Effective state needs both flags: the component's own and the object's. Here one or the
    // other is off from the first setEnabled call onwards, so the count stays at the initial 1.
    EXPECT_EQ(countOf(log, "a.onEnable"), 1);
}

TEST_F(LifecycleTest, DestroyIsDeferredAndSafeDuringUpdate) {
    auto& box = scene().createObject("box");
    auto& self = box.createChild("self");
    auto& sibling = box.createChild("sibling");
    // Sits one level below sibling and is never destroyed directly; it has to go because its
    // parent goes.
    sibling.createChild("nephew").addComponent<Recorder>(&log);
    sibling.addComponent<Recorder>(&log);
    auto& rec = self.addComponent<Recorder>(&log);
    std::size_t countDuringUpdate = 0;
    // Captures locals by reference, which holds because the callback runs only inside the runFrame
    // call below.
    rec.onUpdate = [&] {
        self.destroy();
        sibling.destroy();
        self.destroy();  // twice is harmless
        countDuringUpdate = box.childCount();
    };
    engine.runFrame(0.016);
    EXPECT_EQ(countDuringUpdate, 2u);  // still children until the end of the frame
    EXPECT_EQ(box.childCount(), 0u);
    // The sibling updated in the same frame (after its destroy call), then went away.
    EXPECT_EQ(countOf(log, "sibling.update"), 1);
    EXPECT_EQ(countOf(log, "sibling.onDisable"), 1);
    EXPECT_EQ(countOf(log, "sibling.onDestroy"), 1);
    EXPECT_EQ(countOf(log, "nephew.onDestroy"), 1);
    // Two destroy calls on the same object still lead to a single onDestroy.
    EXPECT_EQ(countOf(log, "self.onDestroy"), 1);
}

TEST_F(LifecycleTest, DestroyedComponentLeavesAtFrameEnd) {
    auto& a = scene().createObject("a");
    auto& rec = a.addComponent<Recorder>(&log);
    rec.destroy();
    // destroy only marks the component, so lookups keep finding it until the frame has ended.
    EXPECT_NE(a.getComponent<Recorder>(), nullptr);
    engine.runFrame(0.016);
    EXPECT_EQ(a.getComponent<Recorder>(), nullptr);
    EXPECT_EQ(countOf(log, "a.start"), 0);  // removed before it ever started
    EXPECT_EQ(countOf(log, "a.onDestroy"), 1);
}

TEST_F(LifecycleTest, DetachCancelsAPendingDestroy) {
    auto& a = scene().createObject("a");
    a.createChild("b").addComponent<Recorder>(&log);
    GameObject* b = a.findChild("b");
    b->destroy();
    // detach hands ownership to the caller. Holding it in kept through the frame means that an
    // onDestroy in the log could only come from the earlier destroy call.
    auto kept = b->detach();
    engine.runFrame(0.016);
    ASSERT_TRUE(kept);
    EXPECT_EQ(countOf(log, "b.onDestroy"), 0);
    // Leaving the live scene disables the component even though it survives.
    EXPECT_EQ(countOf(log, "b.onDisable"), 1);
    EXPECT_EQ(a.childCount(), 0u);
}

TEST_F(LifecycleTest, SendMessageCallsNamedHandlers) {
    auto& a = scene().createObject("a");
    auto& r1 = a.addComponent<Recorder>(&log);
    auto& r2 = a.addComponent<Recorder>(&log);
    int hits = 0;
    r1.registerHandler("FinishEndScoreAni", [&] { ++hits; });
    r2.registerHandler("FinishEndScoreAni", [&] { ++hits; });
    r2.registerHandler("Other", [&] { hits += 100; });
    // The result counts the handlers called, over both components of the object. Had "Other" run
    // too, hits would be 102.
    EXPECT_EQ(a.sendMessage("FinishEndScoreAni"), 2);
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(a.sendMessage("Missing"), 0);
}

TEST_F(LifecycleTest, FocusReachesLiveComponentsOnly) {
    struct Focus : Component {
        int gained = 0;
        // Counts up on gain and down on loss, so a stray call would show as a value other than the
        // expected 1 or 0.
        void onApplicationFocus(bool f) override { gained += f ? 1 : -1; }
    };
    auto& on = scene().createObject("on").addComponent<Focus>();
    auto& offObj = scene().createObject("off");
    auto& off = offObj.addComponent<Focus>();
    offObj.setActive(false);
    engine.runFrame(0.016);
    engine.sendApplicationFocus(true);
    EXPECT_EQ(on.gained, 1);
    EXPECT_EQ(off.gained, 0);
}

} // namespace
