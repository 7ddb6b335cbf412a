/*
 * Covers scene loading, both direct and spread over frames, and what survives a change of scene.
 * The fixture registers two scenes by name with functions that build their objects, and a load
 * only requests the change, which runFrame then carries out at the end of a frame. Recorder logs
 * show which objects were woken, kept or destroyed. Lookups through the scene manager show which
 * objects are reachable, including those kept alive across loads.
 */
#include "Recorder.h"

#include "engine/core/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace engine;
using enginetest::countOf;
using enginetest::Recorder;

namespace {

struct SceneTest : ::testing::Test {
    enginetest::Log log;  // outlives the engine, whose shutdown still logs
    Engine e;
    // Needs e to be constructed first, as the declaration order ensures.
    SceneManager& scenes = e.scenes();
    void SetUp() override {
        scenes.registerScene("Title", [this](Scene& s) { s.createObject("TitleCtl").addComponent<Recorder>(&log); });
        // Three separate builders let an asynchronous load spread its work, one builder per frame;
        // Title has a single one.
        scenes.registerScene("Game", std::vector<SceneBuilder>{
                                         [this](Scene& s) { s.createObject("Wheel").addComponent<Recorder>(&log); },
                                         [](Scene& s) { s.createObject("Field"); },
                                         [](Scene& s) { s.createObject("Fish"); },
                                     });
    }
};

TEST_F(SceneTest, ChangeAtFrameEndDestroysSceneButKeepsSurvivors) {
    ASSERT_TRUE(scenes.loadScene("Title"));
    EXPECT_EQ(scenes.activeSceneName(), "Untitled");  // not before the end of the frame
    e.runFrame(0.016);
    EXPECT_EQ(scenes.activeSceneName(), "Title");
    EXPECT_EQ(countOf(log, "TitleCtl.awake"), 1);

    auto& sound = scenes.activeScene().createObject("SoundManager");
    sound.addComponent<Recorder>(&log);
    sound.createChild("channel0");
    // Moves the whole tree, channel0 included, out of the scene that is about to be destroyed.
    sound.dontDestroyOnLoad();
    EXPECT_EQ(countOf(log, "SoundManager.onDisable"), 0);  // moved while live: no hooks

    scenes.loadScene("Game");
    e.runFrame(0.016);
    EXPECT_EQ(countOf(log, "TitleCtl.onDestroy"), 1);
    EXPECT_EQ(countOf(log, "SoundManager.onDestroy"), 0);
    // sound is still a valid reference after the change, and the same path still leads to its
    // child.
    EXPECT_EQ(scenes.find("SoundManager/channel0"), sound.findChild("channel0"));
    EXPECT_NE(scenes.find("Wheel"), nullptr);
    EXPECT_EQ(scenes.find("TitleCtl"), nullptr);
    e.runFrame(0.016);
    // One update in the frame that changed the scene and one in the frame after, so the change
    // skipped none.
    EXPECT_EQ(countOf(log, "SoundManager.update"), 2);  // kept running throughout
}

TEST_F(SceneTest, AsyncLoadBuildsAcrossFramesAndActivatesLater) {
    auto op = scenes.loadSceneAsync("Game");
    EXPECT_FALSE(op->isDone());
    e.runFrame(0.016);  // the frame of the call: nothing built yet
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(op->progress(), 0);
    e.runFrame(0.016);
    // Building accounts for the first 0.9 of progress: one of three builders done gives 0.9 / 3 =
    // 0.3.
    EXPECT_NEAR(op->progress(), 0.3f, 1e-5);
    EXPECT_EQ(countOf(log, "Wheel.awake"), 0);  // built, but the scene is not live yet
    EXPECT_EQ(scenes.find("Wheel"), nullptr);
    e.runFrame(0.016);
    // Set while the last builder is still to run, so the finished scene is held back. Progress
    // then rests at 0.9 however many frames pass.
    op->allowSceneActivation = false;
    e.runFrame(0.016);
    e.runFrame(0.016);
    EXPECT_NEAR(op->progress(), 0.9f, 1e-5);
    EXPECT_FALSE(op->isDone());
    bool called = false;
    // By the time the callback runs the operation must already report itself done, which is what
    // this records.
    op->completed = [&](AsyncOperation& o) { called = o.isDone() && !o.failed(); };
    op->allowSceneActivation = true;
    // One frame is enough to activate the waiting scene, and only now does Wheel get its awake.
    e.runFrame(0.016);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(called);
    EXPECT_EQ(op->progress(), 1);
    EXPECT_EQ(scenes.activeSceneName(), "Game");
    EXPECT_EQ(countOf(log, "Wheel.awake"), 1);
}

TEST_F(SceneTest, UnknownSceneFailsAndKeepsTheCurrentOne) {
    scenes.loadScene("Title");
    e.runFrame(0.016);
    EXPECT_FALSE(scenes.loadScene("Nope"));
    // An unknown name still yields an operation, already done and failed, so a caller may query it
    // without waiting.
    auto op = scenes.loadSceneAsync("Nope");
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    e.runFrame(0.016);
    EXPECT_EQ(scenes.activeSceneName(), "Title");
}

TEST_F(SceneTest, LaterLoadReplacesAPendingAsyncOne) {
    auto op = scenes.loadSceneAsync("Game");
    scenes.loadScene("Title");
    // The replaced load fails inside the second call, before another frame runs, so code waiting
    // on it is not left hanging.
    EXPECT_TRUE(op->failed());
    e.runFrame(0.016);
    EXPECT_EQ(scenes.activeSceneName(), "Title");
}

TEST_F(SceneTest, ObjectsFoundInActiveSceneThenSurvivors) {
    scenes.loadScene("Title");
    e.runFrame(0.016);
    auto& reg = scenes.activeScene().createObject("PopupManager");
    reg.setTag("registry");
    reg.createChild("MessageBox");
    reg.dontDestroyOnLoad();
    EXPECT_EQ(scenes.find("PopupManager/MessageBox"), reg.findChild("MessageBox"));
    // findDeep reaches into the kept objects by bare name, just as find does by path and
    // findWithTag by tag.
    EXPECT_EQ(scenes.findDeep("MessageBox"), reg.findChild("MessageBox"));
    EXPECT_EQ(scenes.findWithTag("registry"), &reg);
    EXPECT_EQ(scenes.findDeep("TitleCtl"), scenes.find("TitleCtl"));
}

} // namespace

namespace {

TEST(SceneBuild, ThrowingBuilderIsLoggedAndTheLoopGoesOn) {
    Engine e;
    e.scenes().registerScene("Broken", [](Scene& s) {
        // Made before the throw and kept: a failed builder does not undo its work, and the scene
        // becomes active with whatever was built.
        s.createObject("madeBeforeTheError");
        throw std::runtime_error("bad template");
    });
    e.scenes().loadScene("Broken");
    EXPECT_NO_THROW(e.runFrame(0.016));
    EXPECT_EQ(e.scenes().activeSceneName(), "Broken");
    EXPECT_NE(e.scenes().find("madeBeforeTheError"), nullptr);
}

} // namespace
