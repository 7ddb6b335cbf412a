#pragma once
// A prop row of the inventory: two layer toggles, "use" to place the prop on the chosen
// layer (the inventory closes and edit mode begins) or take it back, and "sell". While a
// place or take-back request is out the row takes no second one, so answers cannot cross.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"

namespace engine {
class Label;
class Routine;
class Toggle;
class UITexture;
}  // namespace engine

class InvenPropItem : public engine::Cloneable<InvenPropItem> {
public:
    std::int64_t propCode = 0;
    std::int32_t propIdx = 0;
    std::uint8_t use = 0;
    engine::UITexture* propIcon = nullptr;
    engine::Toggle* layer1Toggle = nullptr;
    engine::Toggle* layer2Toggle = nullptr;
    engine::Label* nameLabel = nullptr;
    engine::Label* buyLabel = nullptr;
    engine::Label* useBtnLabel = nullptr;
    engine::Label* sellBtnLabel = nullptr;
    std::uint8_t layer = 0;

    // `group`: the row's place in its list; the two toggles exclude each other.
    void setPropItem(int group);
    void clickUse();
    void clickSell();
    void sellPropItem();
    void clickLayer1Toggle();
    void clickLayer2Toggle();
    bool busy() const { return busy_; }

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void showToggles(bool show);
    engine::Routine sendUse(nlohmann::json keys);
    void onUseAnswer(const std::string& code, std::uint8_t usetype);
    bool busy_ = false;
};
