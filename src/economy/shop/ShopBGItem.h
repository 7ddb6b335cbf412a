#pragma once
// A background of the shop: its name, day or night, and price.
#include "economy/shop/ShopRow.h"

namespace engine {
class UITexture;
}

class ShopBGItem : public engine::Cloneable<ShopBGItem, ShopRow> {
public:
    int bgCode = 0;
    engine::UITexture* bgImg = nullptr;
    engine::Label* nameItem = nullptr;
    engine::Label* dayNnight = nullptr;
    engine::Label* buyPrice = nullptr;

    void setItem();
    void buyBgItem();

    std::optional<std::int64_t> price() const override;
    std::string itemName() const override;
    void checkLang() override;
    void buy() override { buyBgItem(); }
    void remap(const engine::CloneMap& map) override;
};
