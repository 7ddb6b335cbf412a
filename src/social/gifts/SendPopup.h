#pragma once
// The coin-sending form ("SendPopup"), opened from a friend's row: C-Coin at once, or G-Coin
// after a watched rewarded advert. The server checks and moves the coins; the form shows
// the balances it answers.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class InputField;
class Label;
class Routine;
}  // namespace engine

class SendPopup : public engine::Cloneable<SendPopup> {
public:
    std::int64_t uniqid = 0;  // the receiver
    std::string nickname;
    engine::Label* titleLabel = nullptr;
    engine::Label* creditBtnLabel = nullptr;
    engine::Label* giftBtnLabel = nullptr;
    engine::Label* conInfoLabel = nullptr;
    engine::Label* otherUserCoinInfoLabel = nullptr;
    engine::Label* myCoinInfoLabel = nullptr;
    engine::Label* sendBtnLabel = nullptr;
    engine::GameObject* choiceBtnObj = nullptr;
    engine::GameObject* sendFormObj = nullptr;
    engine::InputField* coinInput = nullptr;
    std::int64_t creditCoin = 0;
    std::int64_t giftCoin = 0;
    std::uint8_t sendType = 0;
    std::uint8_t adShow = 0;

    // Shows the form for the friend `uid` and asks for the friend's balances.
    static SendPopup* openTo(std::int64_t uid, const std::string& nick);
    // The amount typed: a whole number, nothing else.
    static std::optional<std::int64_t> parseAmount(const std::string& text);

    void getUserCoin();
    void clickSendCredit();
    void clickSendGift();
    void showAds();
    void callbackReward();
    void clickSendServer();
    void clickClose();
    void onSendAnswer(const std::string& code, const nlohmann::json& answer);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    engine::Routine showAd();
    void showAmountForm(bool gcoin);
};
