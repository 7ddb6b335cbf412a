/*
 * Keeps the lobby's fish as children of this object. A catalogue code is looked up in
 * Global::gItemFishData, the template its record names is loaded asynchronously, and the callback
 * names, places, attaches and tints the result. No separate list is held: removal and counting
 * walk the children and pass over those already marked for destruction, so both are right straight
 * after a removal.
 */
#include "economy/aquarium/LobbyFishManager.h"

#include "core/Global.h"
#include "economy/aquarium/AquariumTint.h"
#include "economy/aquarium/LobbyFish.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/scene/GameObject.h"
#include "web/WebManager.h"

LobbyFishManager* LobbyFishManager::instance = nullptr;

void LobbyFishManager::awake() { instance = this; }

void LobbyFishManager::onDestroy() {
    // A newer manager may already have taken over instance; without the test, this one's end would
    // wipe the newer pointer.
    if (instance == this) instance = nullptr;
}

void LobbyFishManager::addFish(int fishIdx) {
    const ItemFishData* rec = Global::gItemFishData.find(fishIdx);
    if (!rec) return;
    engine::GameObject* holder = &gameObject();
    WebManager::loadAdressAsyncFile<engine::TemplateBuild>(
        rec->prefapFileName,
        [holder, fishIdx](AssetLoad<engine::TemplateBuild>& l) {
            if (!l.result->root) return;
            auto fish = std::move(l.result->root);
            fish->setName(fishName(fishIdx));
            fish->transform().setLocalScale(1.f);
            fish->transform().setLocalPosition(0, 0, 0);
            engine::GameObject& added = holder->addChild(std::move(fish));
            // The tint is read on arrival, not at the request, so a background switched during the
            // load still gives the right colour.
            if (auto* mover = added.getComponent<AquariumFish>()) mover->setTint(AquariumTint::current());
        },
        gameObject().lifetime());
}

void LobbyFishManager::removeFish(int fishIdx) {
    const std::string name = fishName(fishIdx);
    for (const auto& child : gameObject().children())
        if (child->name() == name && !child->isPendingDestroy()) {
            // Fish of one code share one name, so stopping at the first match takes out a single
            // fish and leaves its twins.
            child->destroy();
            return;
        }
}

int LobbyFishManager::getCountFish() const {
    int n = 0;
    for (const auto& child : gameObject().children())
        if (!child->isPendingDestroy()) ++n;
    return n;
}

void LobbyFishManager::changeFishColor() {
    for (const auto& child : gameObject().children())
        if (auto* mover = child->getComponent<AquariumFish>()) mover->setTint(AquariumTint::current());
}
