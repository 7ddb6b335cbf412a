/*
 * Keeps the loaded play-scene trees alive and publishes raw pointers to them through Global, so
 * other code can use them without owning them. of() finds the holder among the surviving objects
 * or creates it there. setReel() also starts catalogue downloads for the sprites in the reel tree,
 * and a shared count of unanswered downloads links fetchPictures() to the wait in
 * awaitReelPictures(). setReel() and setHitAction() repoint Global before the old tree is freed,
 * so the global never dangles in between.
 */
#include "lobby/PlayTemplates.h"

#include <set>

#include "core/Global.h"
#include "core/Log.h"
#include "engine/assets/AssetCatalogue.h"
#include "engine/ui/Sprite.h"
#include "web/WebManager.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

PlayTemplates& PlayTemplates::of(engine::Engine& engine) {
    engine::Scene& keep = engine.scenes().survivors();
    if (engine::GameObject* go = keep.find("PlayTemplates"))
        if (auto* t = go->getComponent<PlayTemplates>()) return *t;
    return keep.createObject("PlayTemplates").addComponent<PlayTemplates>();
}

PlayTemplates::~PlayTemplates() {
    // This global and the next are reset only while they still point at this holder's trees; a
    // pointer set elsewhere is left alone.
    if (reel_ && Global::reelObjFaps == reel_.get()) Global::reelObjFaps = nullptr;
    if (hitAction_ && Global::hitAction == hitAction_.get()) Global::hitAction = nullptr;
    if (!creatures_.empty()) Global::yesiItemObj.clear();
}

void PlayTemplates::setReel(std::unique_ptr<engine::GameObject> tree) {
    Global::reelObjFaps = tree.get();
    reel_ = std::move(tree);
    if (reel_) fetchPictures(*reel_);
}

void PlayTemplates::fetchPictures(const engine::GameObject& tree) {
    engine::AssetCatalogue* catalogue = WebManager::catalogue();
    if (!catalogue) return;
    std::set<std::string> names;
    for (const engine::Sprite* s : tree.getComponentsInChildren<engine::Sprite>(true))
        if (!s->image.empty()) names.insert(s->image);
    // The callbacks share ownership of the counter, so an answer that arrives after the holder is
    // destroyed still has a valid int to decrement.
    std::shared_ptr<int> pending = reelPicturesPending_;
    for (const std::string& name : names) {
        const engine::CatalogueAsset* asset = catalogue->find(name);
        if (!asset || catalogue->isCached(*asset)) continue;  // packaged, unknown or already here
        // Counted before the request, so a callback that runs inside loadBytes brings the counter
        // back to 0 and not to -1.
        ++*pending;
        catalogue->loadBytes(name, [pending](const std::optional<std::string>&) { --*pending; });
    }
}

engine::Routine PlayTemplates::awaitReelPictures(engine::Engine& engine, double maxSeconds) {
    PlayTemplates* holder = &of(engine);
    const engine::Time* clock = &engine.time();
    const double until = clock->unscaledTime() + maxSeconds;
    co_await engine::WaitUntil([holder, clock, until] { return holder->reelPicturesReady() || clock->unscaledTime() >= until; });
    if (!holder->reelPicturesReady()) Log::warn("room entry: the reel pictures are still loading");
}

void PlayTemplates::setHitAction(std::unique_ptr<engine::GameObject> tree) {
    Global::hitAction = tree.get();
    hitAction_ = std::move(tree);
}

void PlayTemplates::clearCreatures() {
    Global::yesiItemObj.clear();
    creatures_.clear();
}

void PlayTemplates::addCreature(std::unique_ptr<engine::GameObject> tree) {
    if (!tree) return;
    Global::yesiItemObj.push_back(tree.get());
    creatures_.push_back(std::move(tree));
}
