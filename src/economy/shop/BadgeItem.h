#pragma once
// A badge of the shop: its name, the days it lasts once worn, and its price.
#include "economy/shop/ShopRow.h"

namespace engine {
class UITexture;
}

class BadgeItem : public engine::Cloneable<BadgeItem, ShopRow> {
public:
    int badgeIdx = 0;
    engine::UITexture* iconImg = nullptr;
    engine::Label* nameLabel = nullptr;
    engine::Label* daysLabel = nullptr;
    engine::Label* buyPriceLabel = nullptr;

    void setItem();
    void buyBadgeItem();

    std::optional<std::int64_t> price() const override;
    std::string itemName() const override;
    void checkLang() override;
    void buy() override { buyBadgeItem(); }
    void remap(const engine::CloneMap& map) override;
};
