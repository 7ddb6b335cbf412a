#pragma once
// The giveaway popup ("GivewayPopUp"): four prizes with their picture and price per entry,
// an entry count and an apply button each. While the giveaway is closed, players (ids above
// 3) see the waiting panel with the last winners (GivewayWining) instead.
//
// An application sends the entry count times the table's price; the server decides and
// answers the new G-Coin. Buttons send "clickApply1".."clickApply4" and "clcikClose".

#include <array>
#include <cstddef>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class InputField;
class Label;
class UITexture;
}  // namespace engine

class GivewayPopup : public engine::Cloneable<GivewayPopup> {
public:
    static constexpr std::size_t kPrizes = 4;

    engine::Label* titleLabel = nullptr;
    engine::Label* giveLabel = nullptr;
    engine::Label* WaitLabel = nullptr;
    std::array<engine::UITexture*, kPrizes> giftImg{};
    std::array<engine::Label*, kPrizes> gCoinPointLabel{};
    std::array<engine::InputField*, kPrizes> gCoinNumIpt{};
    std::array<engine::Label*, kPrizes> apllyBtnLabel{};
    engine::GameObject* Give = nullptr;
    engine::GameObject* Wait = nullptr;

    void clickApply1() { clickApply(0); }
    void clickApply2() { clickApply(1); }
    void clickApply3() { clickApply(2); }
    void clickApply4() { clickApply(3); }
    // Checks the entry count of row `idx` and the balance, then sends the application.
    void sendApply(std::size_t idx);
    void clcikClose();

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void clickApply(std::size_t idx);
    // Prize pictures and prices, once the giveaway table is there.
    void fillPrizes();
    bool prizesFilled_ = false;
};
