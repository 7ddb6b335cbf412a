/*
 * Puts the small fish of a player card under a tank object that the caller passes in. The record's
 * file name with "_Mini" added picks the template, and the load callback names, places, attaches
 * and tints the fish as the lobby's manager does. The manager itself stores nothing about the
 * fish, which is why clearFish can be static and needs just the tank.
 */
#include "economy/aquarium/PopupFishManager.h"

#include "core/Global.h"
#include "economy/aquarium/AquariumTint.h"
#include "economy/aquarium/LobbyFishManager.h"
#include "economy/aquarium/PopupFish.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/scene/GameObject.h"
#include "web/WebManager.h"

PopupFishManager* PopupFishManager::instance = nullptr;

void PopupFishManager::awake() { instance = this; }

void PopupFishManager::onDestroy() {
    if (instance == this) instance = nullptr;
}

void PopupFishManager::addFish(int fishIdx, engine::GameObject& parent) {
    const ItemFishData* rec = Global::gItemFishData.find(fishIdx);
    if (!rec) return;
    engine::GameObject* tank = &parent;
    // The load ends with the tank: a card closed or rebuilt first drops it.
    WebManager::loadAdressAsyncFile<engine::TemplateBuild>(
        rec->prefapFileName + "_Mini",
        [tank, fishIdx](AssetLoad<engine::TemplateBuild>& l) {
            if (!l.result->root) return;
            auto fish = std::move(l.result->root);
            fish->setName(LobbyFishManager::fishName(fishIdx));
            fish->transform().setLocalScale(1.f);
            fish->transform().setLocalPosition(0, 0, 0);
            engine::GameObject& added = tank->addChild(std::move(fish));
            if (auto* mover = added.getComponent<AquariumFish>()) mover->setTint(AquariumTint::current());
        },
        parent.lifetime());
}

void PopupFishManager::clearFish(engine::GameObject& parent) {
    // Fish are told by their component, not their name, so other objects placed under the tank
    // stay.
    for (const auto& child : parent.children())
        if (child->getComponent<AquariumFish>()) child->destroy();
}
