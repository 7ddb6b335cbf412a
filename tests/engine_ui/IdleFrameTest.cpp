// The frame loop draws only frames that differ from the one on screen, sleeps while nothing
// changes, and slows down while the window is hidden or out of focus.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/http/HttpSystem.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

// Moves its object a little every frame while `moving`.
struct Drifter : Component {
    // Read by update(), so a change made by a test takes effect with the next frame that runs.
    bool moving = false;
    void update() override {
        if (moving) transform().setLocalPosition(transform().localPosition().x + 1, 0, 0);
    }
};

// Runs a real engine and UI system on a NullRenderBackend, so the tests judge drawing by the
// framesDrawn() counter and pace by nextFrameDelay(), not by pixels.
struct IdleFrames : ::testing::Test {
    Engine eng;
    UiSystem* ui = nullptr;
    Sprite* sprite = nullptr;
    Label* label = nullptr;
    Drifter* drifter = nullptr;

    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
        // The engine takes over the system; `ui` only borrows it and is valid as long as `eng`
        // lives.
        ui = static_cast<UiSystem*>(&eng.addSystem(std::make_unique<UiSystem>(std::make_unique<NullRenderBackend>())));
        eng.scenes().registerScene("T", [this](Scene& s) {
            GameObject& root = s.createObject("UIRoot");
            root.transform().setLocalScale(RenderBackend::kUnitsPerPixel);
            GameObject& box = root.createChild("box");
            sprite = &box.addComponent<Sprite>();
            sprite->size = {100, 100};
            drifter = &box.addComponent<Drifter>();
            label = &root.createChild("label").addComponent<Label>();
            label->text = "1,000";
        });
        eng.scenes().loadScene("T");
        // Uses up the frames in which the new scene is first drawn, so each test starts from a
        // still picture.
        frames(3);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) eng.runFrame(1.0 / 60);
    }
    // Works on the difference of a running counter, so draws made before the call do not matter.
    std::uint64_t drawnOver(int n) {
        const std::uint64_t before = ui->framesDrawn();
        frames(n);
        return ui->framesDrawn() - before;
    }
    // Only queues the event. It has an effect once a later frame pumps the SDL queue, so run a
    // frame before checking the result.
    void windowEvent(SDL_WindowEventID id) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = static_cast<Uint8>(id);
        SDL_PushEvent(&ev);
    }
};

TEST_F(IdleFrames, OnlyChangedFramesAreDrawn) {
    EXPECT_EQ(drawnOver(10), 0u) << "a still scene is drawn once, not every frame";

    label->text = "2,000";  // same width: the picture still changes
    // One of the five frames picks up the new text; the other four find nothing changed.
    EXPECT_EQ(drawnOver(5), 1u);
    sprite->color = {255, 0, 0, 255};
    EXPECT_EQ(drawnOver(5), 1u);
    drifter->moving = true;
    EXPECT_EQ(drawnOver(6), 6u) << "something moving is drawn every frame";
    drifter->moving = false;
    // An uncounted frame lets the scene come to rest, so the draw counted next can only come from
    // the screenshot request.
    frames(1);

    ui->backend().requestScreenshot("/nonexistent/shot.png");  // a screenshot is always drawn
    EXPECT_EQ(drawnOver(1), 1u);
    ui->requestRedraw();
    EXPECT_EQ(drawnOver(1), 1u);
}

TEST_F(IdleFrames, TheLoopSleepsWhileNothingChangesAndKeepsPaceWhileAnythingDoes) {
    const double target = eng.options().targetFrameSeconds;
    const double idle = eng.options().idleFrameSeconds;
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), idle);

    drifter->moving = true;
    frames(1);
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), target);
    drifter->moving = false;
    // The delay follows what recent frames did, so still frames have to pass before it returns to
    // the idle value.
    frames(2);
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), idle);

    // A transfer under way needs every frame: it only moves while stepped.
    auto& http = static_cast<HttpSystem&>(eng.addSystem(std::make_unique<HttpSystem>()));
    HttpRequest request;
    request.url = "http://127.0.0.1:1/";
    // No frame runs between sending and the check, so the request is still under way when the
    // delay is read.
    auto handle = http.client().send(request, [](const HttpResponse&) {});
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), target);
    handle.cancel();

    ui->alwaysRender = true;
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), target);
    EXPECT_EQ(drawnOver(3), 3u);
}

TEST_F(IdleFrames, AHiddenWindowDrawsNothingAndRunsSlowly) {
    ui->pumpSdlEvents = true;
    windowEvent(SDL_WINDOWEVENT_HIDDEN);
    // The object keeps moving, so a count of zero comes from the hidden window and not from a
    // still scene.
    drifter->moving = true;
    EXPECT_EQ(drawnOver(5), 0u);
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), ui->hiddenFrameSeconds);

    windowEvent(SDL_WINDOWEVENT_SHOWN);
    drifter->moving = false;
    EXPECT_EQ(drawnOver(3), 1u) << "shown again: the frame is drawn once";

    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    drifter->moving = true;
    // The frame is needed to take the event from the queue; the delay read afterwards reflects the
    // lost focus even though something moves.
    frames(1);
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), ui->unfocusedFrameSeconds);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    frames(1);
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), eng.options().targetFrameSeconds);
}

// A looping attention animation alone draws at the lower ambient rate; the moment anything
// else changes the picture, the loop is back at the full rate.
TEST_F(IdleFrames, AnAmbientLoopAloneDrawsAtTheLowerRate) {
    GameObject& button = sprite->gameObject().createChild("button");
    button.addComponent<Sprite>().size = {40, 40};
    auto& shake = button.addComponent<Animator>();
    AnimatorState state;
    state.name = "Shake";
    state.duration = 1.2f;
    state.loop = true;
    state.tracks.push_back({"", "rotation", {{0, 0}, {0.1f, 12}, {0.2f, -12}, {0.5f, 0}, {1.2f, 0}}, false});
    shake.addState(state);
    shake.ambient = true;
    shake.play("Shake", 0.f);

    const double target = eng.options().targetFrameSeconds;
    EXPECT_EQ(drawnOver(4), 4u) << "the shake is drawn";
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), ui->ambientFrameSeconds);

    // The shaking button's parent moves: a change of its own, at the full rate.
    drifter->moving = true;
    frames(1);
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), target);
    drifter->moving = false;
    frames(1);
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), ui->ambientFrameSeconds);

    // Another sprite changes beside the shake.
    label->text = "3,000";
    frames(1);
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), target);
    frames(1);
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), ui->ambientFrameSeconds);

    shake.ambient = false;  // the same loop, not marked ambient
    frames(1);
    EXPECT_DOUBLE_EQ(eng.nextFrameDelay(), target);
}

}  // namespace
