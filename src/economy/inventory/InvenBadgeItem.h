#pragma once
// A badge row of the inventory: wear or take off (a badge's days start when it leaves its
// pack; an expired one cannot be worn) and "sell" (not while worn).
#include <cstdint>

#include "engine/scene/Component.h"

namespace engine {
class Label;
class UITexture;
}  // namespace engine

class InvenBadgeItem : public engine::Cloneable<InvenBadgeItem> {
public:
    std::int64_t badgeKey = 0;
    std::int32_t badgeIndex = 0;
    std::uint8_t badgeEquip = 0;
    std::uint8_t badgePack = 0;
    std::int32_t badgeDate = 0;
    engine::Label* badgeNameLabel = nullptr;
    engine::Label* badgeUseDateLabel = nullptr;
    engine::UITexture* badgeImg = nullptr;
    engine::Label* equipBtnLabel = nullptr;
    engine::Label* sellBtnLabel = nullptr;

    void setBadgeItem();
    void clickEquip();
    void equipBadgeItem();
    void clickSell();
    void sellBadgeItem();
    void unEquipBadge();

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void showDaysLeft();
};
