/*
 * Supplies ShopRow with the prop's price, name and purchase call, and redraws its translated name.
 */
#pragma once
// A prop of the shop: its name and price.
#include "economy/shop/ShopRow.h"

namespace engine {
class UITexture;
}

class ShopPropItem : public engine::Cloneable<ShopPropItem, ShopRow> {
public:
    // Key into gPropData; setItem(), price() and the purchase all read it, so set it first.
    int propCode = 0;
    engine::UITexture* propImg = nullptr;
    engine::Label* nameItem = nullptr;
    engine::Label* buyPrice = nullptr;

    void setItem();
    void buyPropItem();

    std::optional<std::int64_t> price() const override;
    std::string itemName() const override;
    void checkLang() override;
    void buy() override { buyPropItem(); }
    void remap(const engine::CloneMap& map) override;
};
