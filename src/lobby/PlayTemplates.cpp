/*
 * Holds the loaded templates and keeps the global pointers to them in step. The setters point the
 * global at the new tree before the old one is freed, so it is not left on a destroyed object. One
 * holder is found by name among the surviving objects or made there.
 */
#include "lobby/PlayTemplates.h"

#include "core/Global.h"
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
    // A global that has since been pointed at another tree is left alone.
    if (reel_ && Global::reelObjFaps == reel_.get()) Global::reelObjFaps = nullptr;
    if (hitAction_ && Global::hitAction == hitAction_.get()) Global::hitAction = nullptr;
    if (!creatures_.empty()) Global::yesiItemObj.clear();
}

void PlayTemplates::setReel(std::unique_ptr<engine::GameObject> tree) {
    Global::reelObjFaps = tree.get();
    reel_ = std::move(tree);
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
    // A null tree takes no place, so later creatures get a lower index.
    if (!tree) return;
    Global::yesiItemObj.push_back(tree.get());
    creatures_.push_back(std::move(tree));
}
