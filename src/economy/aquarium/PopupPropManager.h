#pragma once
// Another player's props in the player card: read-only, scaled to the card (0.75 × 0.664),
// under the card's two layer objects. `instance` is set in awake; becoming active empties
// both layers. Main thread only.
//
// Use: for each element of the other player's "prop" list,
//   PopupPropManager::instance->addProp(key, idx, layer, posx, posy, 0);
#include <cstdint>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

class PopupPropManager : public engine::Cloneable<PopupPropManager> {
public:
    static PopupPropManager* instance;
    static constexpr float kScaleX = 0.75f, kScaleY = 0.664f;

    engine::GameObject* propLayer1 = nullptr;
    engine::GameObject* propLayer2 = nullptr;

    void addProp(std::int64_t propKey, int propIdx, std::uint8_t layer, float pos_x, float pos_y, float pos_z);
    // Destroys every prop of both layers.
    void clearProps();

    void awake() override;
    void onEnable() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;
};
