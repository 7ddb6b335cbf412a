#pragma once
// A fish of the shop: growth time, classes and sale value per class, and its G-Coin price.
// A fish sold through the store (a product code in its record) goes to the store instead.
#include "economy/shop/ShopRow.h"

namespace engine {
class UITexture;
}

class ShopFishItem : public engine::Cloneable<ShopFishItem, ShopRow> {
public:
    int fishCode = 0;
    engine::UITexture* iconImg = nullptr;
    engine::Label* growthTimeLabel = nullptr;
    engine::Label* growthClassLabel = nullptr;
    engine::Label* growthCoinLabel = nullptr;
    engine::Label* buyLabel = nullptr;

    void setItem();
    void buyFishItem();
    void buyInappFishItem();

    std::optional<std::int64_t> price() const override;
    std::string itemName() const override;
    void buy() override;
    void remap(const engine::CloneMap& map) override;
};
