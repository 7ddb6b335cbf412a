#pragma once
// The store and the giveaway through the player's hands: a coin pack bought from the shop's
// row through the store's purchase sheet, and giveaway entries typed and applied in the
// giveaway popup. Each step is a few taps on the real popups followed by a wait for the
// server's answer to show. Used by the bot's `--tour store`.

#include <cstddef>
#include <string>

#include "app/bot/TourHands.h"

class StoreTour : public TourHands {
public:
    using TourHands::TourHands;

    // Opens the shop's coin packs, taps pack `idx`'s buy button and Buy on the sheet; true
    // once the purchase has been answered (the busy box is gone).
    bool buyPack(std::size_t idx);
    bool closeShop();

    // Opens the giveaway popup, types `entries` into prize `prize`'s field and applies. True
    // once the answer is in, or once the "not enough G-Coin" box was shown and closed
    // (`refused` tells which).
    bool enterGiveaway(std::size_t prize, int entries, bool& refused);
    bool closeGiveaway();
};
