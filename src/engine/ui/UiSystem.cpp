/*
 * Runs the UI's share of a frame. SDL events pass through trackWindow and eventFilter to the
 * Input; render() then draws the scene roots into the recorder and replays that to the backend
 * when the signature differs from the shown one, a screenshot is pending or alwaysRender is set.
 * drawInto walks the depth-sorted widgets and also serves drawFrame, which bypasses the recorder.
 * What pollEvents and render leave in hadEvents_, frameChanged_ and the window flags decides in
 * idleFor and throttle how long the loop may rest.
 */
#include "engine/ui/UiSystem.h"

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/render/FrameRecorder.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Input.h"
#include "engine/ui/TextCache.h"
#include "engine/ui/UiDrawContext.h"
#include "engine/ui/UiTree.h"

namespace engine {

UiSystem::UiSystem(std::unique_ptr<RenderBackend> backend, const Resources* resources)
    : backend_(std::move(backend)),
      text_(std::make_unique<TextRenderer>()),
      textCache_(std::make_unique<TextCache>(*backend_, *text_)),
      resources_(resources),
      recorder_(std::make_unique<FrameRecorder>(*backend_)) {
    // The roots are gathered when the function is called rather than stored, so they match the
    // scenes of that moment; with no current engine the list is empty.
    input_ = std::make_unique<Input>([] {
        Engine* e = Engine::current();
        return e ? sceneRoots(*e) : std::vector<GameObject*>{};
    });
}

UiSystem::~UiSystem() {
    // The recorder refers to the backend, and the text cache to both backend and text renderer, so
    // users go before what they use.
    recorder_.reset();
    input_.reset();
    textCache_.reset();  // releases its textures while the backend still exists
    text_.reset();
    backend_.reset();
}

std::vector<GameObject*> UiSystem::sceneRoots(Engine& engine) {
    std::vector<GameObject*> roots;
    sceneRoots(engine, roots);
    return roots;
}

void UiSystem::sceneRoots(Engine& engine, std::vector<GameObject*>& out) {
    out.clear();
    for (Scene* s : {&engine.scenes().activeScene(), &engine.scenes().survivors()})
        for (auto& r : s->roots()) out.push_back(r.get());
}

void UiSystem::pollEvents(Engine& engine) {
    hadEvents_ = false;
    if (!pumpSdlEvents) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        hadEvents_ = true;
        // Runs before the filter, so visibility and focus stay right even when the filter consumes
        // the event.
        trackWindow(ev);
        if (eventFilter && eventFilter(ev)) continue;
        if (ev.type == SDL_QUIT) {
            engine.requestQuit();
            continue;
        }
        if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            if (auto* sdl = dynamic_cast<SdlRenderBackend*>(backend_.get())) sdl->refreshWindowSize();
            continue;
        }
        input_->handleSdlEvent(ev, *backend_);
    }
}

void UiSystem::trackWindow(const SDL_Event& ev) {
    if (ev.type != SDL_WINDOWEVENT) return;
    switch (ev.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: windowFocused_ = true; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: windowFocused_ = false; break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED: windowVisible_ = false; break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        windowVisible_ = true;
        requestRedraw();  // the window's pixels may be gone
        break;
    default: break;
    }
}

void UiSystem::render(Engine& engine) {
    frameChanged_ = false;
    // Returning here leaves frameChanged_ false, so idleFor can report that no frame is needed,
    // and the text cache does not age while the window is hidden.
    if (!windowVisible_ && !alwaysRender) return;
    recorder_->beginFrame(clearColor);
    sceneRoots(engine, roots_);
    drawInto(*recorder_, roots_);
    const std::uint64_t signature = recorder_->signature();
    // An empty shownSignature_ equals no signature, which is how requestRedraw forces the next
    // frame.
    if (alwaysRender || signature != shownSignature_ || backend_->screenshotPending()) {
        // --always-render: every frame in full, as before.
        recorder_->replay(alwaysRender ? FrameRecorder::Draw::Full : FrameRecorder::Draw::Changes);
        shownSignature_ = signature;
        frameChanged_ = true;
        ++framesDrawn_;
    }
    textCache_->endFrame();  // after the replay: it may release textures the frame did not use
}

void UiSystem::requestRedraw() {
    shownSignature_.reset();
    recorder_->forgetShownFrame();
}

double UiSystem::idleFor(Engine&) {
    if (alwaysRender || hadEvents_) return 0;
    // An unchanged frame lets the loop rest until something happens; an ambient-only change asks
    // for the next frame after 1/30 s by default, and other changes ask for it at once.
    if (!frameChanged_) return kForever;
    return recorder_->changedOnlyAmbient() ? ambientFrameSeconds : 0;
}

double UiSystem::throttle(Engine&) {
    if (alwaysRender) return 0;
    if (!windowVisible_) return hiddenFrameSeconds;
    return windowFocused_ ? 0 : unfocusedFrameSeconds;
}

bool UiSystem::waitForEvents(double seconds) {
    if (!pumpSdlEvents || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
    // A null event leaves what arrives in the queue for pollEvents. Adding 0.5 rounds to whole
    // milliseconds, so 1/30 s becomes 33.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(seconds * 1000.0 + 0.5));
    return true;
}

void UiSystem::drawFrame(const std::vector<GameObject*>& roots) {
    backend_->beginFrame(clearColor);
    drawInto(*backend_, roots);
    textCache_->endFrame();
    backend_->endFrame();
}

void UiSystem::drawInto(RenderBackend& target, const std::vector<GameObject*>& roots) {
    UiDrawContext ctx(target, *textCache_, resources_, &remotePictures, &packagedFiles_);
    // Points at the clip last set on the target, so neighbouring widgets with equal clips share
    // one setClip call. The pointer into items_ stays valid because the loop does not resize the
    // list.
    const std::optional<ClipRect>* clip = nullptr;
    std::optional<ClipRect> none;
    clip = &none;
    collectUi(roots, items_);
    for (UiItem& item : items_) {
        const auto& c = item.state.clip;
        bool same = c.has_value() == clip->has_value() &&
                    (!c || (c->minX == (*clip)->minX && c->minY == (*clip)->minY && c->maxX == (*clip)->maxX &&
                            c->maxY == (*clip)->maxY));
        if (!same) {
            target.setClip(c ? &*c : nullptr);
            clip = &item.state.clip;
        }
        if (c && c->empty()) continue;
        // Marks the draws that follow as ambient or not, which changedOnlyAmbient() in idleFor
        // relies on; a direct draw to the backend has no such mark.
        if (&target == recorder_.get()) recorder_->setAmbient(item.state.ambient);
        item.widget->draw(ctx, item.state);
    }
    target.setClip(nullptr);
}

}  // namespace engine
