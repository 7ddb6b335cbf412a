#pragma once
// Another player's fish in the player card: small fish made from the remote templates
// "<prefapFileName>_Mini", each under the parent the card gives. Put one on the card's
// aquarium object (`instance`, set in awake). Main thread only.
//
// Use: for each "fishix" of the other player's aquarium answer,
//   PopupFishManager::instance->addFish(fishIdx, *tankObject);
// clearFish(*tankObject) empties a tank before the next player is shown.
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

class PopupFishManager : public engine::Cloneable<PopupFishManager> {
public:
    static PopupFishManager* instance;

    void addFish(int fishIdx, engine::GameObject& parent);
    // Destroys every fish under `parent`.
    static void clearFish(engine::GameObject& parent);

    void awake() override;
    void onDestroy() override;
};
