#pragma once
// What the shop's item and badge rows share: a catalogue code, a buy button captioned
// "SHOP_BUY", and the purchase: the price is checked against the G-Coin (equal passes),
// the player confirms, one request goes out and its "S0" answer's balances are shown.
// The server decides; nothing is bought on the client's figures.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class Label;
}

class ShopRow : public engine::Component {
public:
    engine::Label* buyBtnLabel = nullptr;

    // The buy button.
    void clickBuy();
    // The row's price in G-Coin (nullopt: the code is not in its table) and the name its
    // messages use.
    virtual std::optional<std::int64_t> price() const = 0;
    virtual std::string itemName() const = 0;
    // Re-writes the language-dependent texts.
    virtual void checkLang() {}
    // The confirmed purchase.
    virtual void buy() = 0;

    void awake() override;
    void onEnable() override;

protected:
    // One purchase request; `answersCredit`: the answer also carries "ccoin".
    void purchase(const char* endpoint, const char* keyName, int code, bool answersCredit, bool badge);
    void remapRow(const engine::CloneMap& map);
};
