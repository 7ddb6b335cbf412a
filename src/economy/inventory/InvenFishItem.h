#pragma once
// A fish row of the inventory: its class, days in the aquarium and sale value (grown by the
// days it has swum), "use" to put it into the lobby aquarium (16 at most) and "sell".
#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Label;
class UITexture;
}  // namespace engine
struct ItemFishData;

class InvenFishItem : public engine::Cloneable<InvenFishItem> {
public:
    static constexpr int kAquariumLimit = 16;

    std::int64_t fishKey = 0;
    std::int32_t fishIdx = 0;
    std::uint8_t use = 0;
    std::string buyDate;
    std::string todayDate;
    engine::UITexture* fishImg = nullptr;
    engine::Label* classLabel = nullptr;
    engine::Label* daysLabel = nullptr;
    engine::Label* limitLabel = nullptr;
    engine::Label* sellcoinLabel = nullptr;
    engine::Label* useBtnLabel = nullptr;
    engine::Label* sellBtnLabel = nullptr;

    void setFishItem();
    void clickUse();
    void clickSell();
    void sellFishItem();

    // Whole days from `from` to `to` ("YYYY-MM-DD HH:MM:SS", the part of a day dropped);
    // 0 when either does not read as a date.
    static std::int64_t daysBetween(const std::string& from, const std::string& to);
    // Growth steps reached after `days` (0..upgradeMax; 0 for a fish that never grows).
    static int levelAfter(const ItemFishData& rec, std::int64_t days);
    // "ⓖ 1,234" for a G-Coin sale value (sellType not 0), "ⓒ 1,234" for C-Coin.
    static std::string saleText(const ItemFishData& rec, std::int64_t value);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;
};
