#include "engine/ui/UiSystem.h"

#include <SDL.h>

#include "engine/core/Engine.h"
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
      resources_(resources) {
    input_ = std::make_unique<Input>([] {
        Engine* e = Engine::current();
        return e ? sceneRoots(*e) : std::vector<GameObject*>{};
    });
}

UiSystem::~UiSystem() {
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
    if (!pumpSdlEvents) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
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

void UiSystem::render(Engine& engine) {
    sceneRoots(engine, roots_);
    drawFrame(roots_);
}

void UiSystem::drawFrame(const std::vector<GameObject*>& roots) {
    backend_->beginFrame(clearColor);
    UiDrawContext ctx(*backend_, *textCache_, resources_, &remotePictures, &packagedFiles_);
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
            backend_->setClip(c ? &*c : nullptr);
            clip = &item.state.clip;
        }
        if (c && c->empty()) continue;
        item.widget->draw(ctx, item.state);
    }
    backend_->setClip(nullptr);
    textCache_->endFrame();
    backend_->endFrame();
}

}  // namespace engine
