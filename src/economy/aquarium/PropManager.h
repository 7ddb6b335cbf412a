#pragma once
// The props of the lobby aquarium on two layers: places them (at their saved position, or
// at the layer's origin followed by edit mode for that layer), tints them for a night
// background, and lets the player drag the props of one layer and save the moved positions
// in one "MoveProp.php" request. One per lobby (`instance`, set in start). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
}  // namespace engine

class PropManager : public engine::Cloneable<PropManager> {
public:
    static PropManager* instance;
    static constexpr float kEditDelay = 0.5f;

    engine::GameObject* propLayer1 = nullptr;  // layer 0
    engine::GameObject* propLayer2 = nullptr;  // layer 1
    engine::Label* moveBtnLabel = nullptr;     // its parent is the edit button
    engine::GameObject* layerBtnForm = nullptr;
    bool moveType = false;
    std::uint8_t editLayer = 0;

    // A prop at its saved position (the lobby's aquarium answer).
    void addProp(std::int64_t propKey, int propIdx, std::uint8_t layer, float pos_x, float pos_y, float pos_z);
    // A prop just placed from the inventory: at the layer's origin, then edit mode for it.
    void addProp(std::int64_t propKey, int propIdx, std::uint8_t layer);
    void removeProp(std::int64_t propKey, int propIdx);
    void changePropColor();
    int getTotalPropCnt() const;
    void moveBtnShow(bool show);

    void clickEditMove();
    void clickEditLayer1() { chooseLayer(0); }
    void clickEditLayer2() { chooseLayer(1); }

    // The "proplist" of the props of `layer` moved since edit mode began ("" when none):
    // "key;layer;x;y" entries joined by ",", reals as "12.5" whatever the locale.
    std::string movedList(std::uint8_t layer) const;
    static std::string positionText(float v);
    engine::GameObject* layerObject(std::uint8_t layer) const { return layer ? propLayer2 : propLayer1; }

    void awake() override;
    void start() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;

private:
    void place(std::int64_t propKey, int propIdx, std::uint8_t layer, float x, float y, float z, bool thenEdit);
    void enterEdit(std::uint8_t layer);
    void chooseLayer(std::uint8_t layer);
    void setDragging(std::uint8_t layer, bool on);
};
