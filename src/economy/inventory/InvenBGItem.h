#pragma once
// A background row of the inventory: "use" makes it the lobby background (one in use),
// "sell" sells it; selling the one in use brings back the built-in lobby background.
#include <cstdint>

#include "engine/scene/Component.h"

namespace engine {
class Label;
class UITexture;
}  // namespace engine

class InvenBGItem : public engine::Cloneable<InvenBGItem> {
public:
    static constexpr const char* kBuiltInBackground = "Texture/Menu/BG/lobby";

    std::int64_t bgCode = 0;
    std::int32_t bgidx = 0;
    std::uint8_t use = 0;
    engine::UITexture* bgIcon = nullptr;
    engine::Label* nameLabel = nullptr;
    engine::Label* daysLabel = nullptr;
    engine::Label* useBtnLabel = nullptr;
    engine::Label* sellBtnLabel = nullptr;

    void setBGItem();
    void clickUse();
    void clickSell();
    void sellBgItem();
    void normalBG();

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;
};
