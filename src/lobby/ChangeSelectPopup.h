#pragma once
// G-Coin into C-Coin ("ChangeSelectPopup"): the amount is picked with a slider (a share of
// the G-Coin balance) or typed, and converted with "GiftToCredit.php". Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class InputField;
class Label;
class Slider;
}  // namespace engine

class ChangeSelectPopup : public engine::Cloneable<ChangeSelectPopup> {
public:
    engine::Label* titleLabel = nullptr;
    engine::Label* myGCoinTitleLabel = nullptr;
    engine::Label* gCoinLabel = nullptr;
    engine::Label* changeBtnLabel = nullptr;
    engine::Slider* cCoinSlider = nullptr;
    engine::InputField* selectCCoinInput = nullptr;
    std::int64_t selectCGoinValue = 0;

    // The amount for a slider share of `gcoin`, cut toward zero.
    static std::int64_t amountForShare(float share, std::int64_t gcoin);
    // A typed amount: a whole decimal number from 0 to `gcoin` (larger ones are held to the
    // balance); nullopt for anything else, which leaves the amount unchanged.
    static std::optional<std::int64_t> parseAmount(const std::string& text, std::int64_t gcoin);

    void onSliderUpdate();
    void onInputSubmit();
    void changeClick();
    void closeClick();
    void onChangeAnswer(const std::string& code, const nlohmann::json& answer);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void showAmount();
    bool filling_ = false;
};
