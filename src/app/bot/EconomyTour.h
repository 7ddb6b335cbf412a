#pragma once
// The economy through the player's hands: the shop, the inventory, the aquarium's edit
// buttons and the collection cards, each step a few taps on the real popups followed by a
// wait for the server's answer to show. Used by the bot's `--tour economy` and by the
// end-to-end tests, which check the database between the steps.
#include <cstdint>
#include <optional>
#include <string>

#include "app/bot/TourHands.h"

namespace engine {
class GameObject;
}

class EconomyTour : public TourHands {
public:
    using TourHands::TourHands;

    // ---- shop (each opens the shop when it is not showing, buys one, keeps it open) ----
    // kind: 0 fish, 1 background, 2 prop; `code` the table key. True once the new balance shows.
    bool buyItem(int kind, int code);
    bool buyBadge(int code);
    bool closeShop();

    // ---- inventory (each opens it and the tab; rows are found by their owned-item key) ----
    // False when it was refused (the aquarium full: the box is closed, lastBox() has its text).
    bool putFishIn(std::int64_t fishKey);
    bool useBackground(std::int64_t bgKey);
    bool wearBadge(std::int64_t badgeKey);
    // Places the prop on `layer` (the inventory closes and edit mode begins), drags it by
    // (dx, dy) and taps "complete"; true once the save has been answered.
    bool placeAndDragProp(std::int64_t propKey, int layer, float dx, float dy);
    // kind: 0 fish, 1 background, 2 prop, 3 badge. True once the row is gone.
    bool sell(int kind, std::int64_t key);
    // Taps the sell button of a worn badge: true when the refusal box showed (and was closed).
    bool sellRefusedWhileWorn(std::int64_t badgeKey);
    bool closeInventory();
    // Opens the tab (0 fish, 1 background, 2 prop, 3 badge) and gives the owned-item key of
    // its first row not in use; nullopt when there is none.
    std::optional<std::int64_t> ownedKey(int kind);

    // ---- collection cards ----
    // Opens the cards, picks the suit (0..3) and claims it; true once the reward notice ran.
    bool claimSuit(int suit);
    // Opens the cards and waits for the suit shown to be laid out.
    bool viewCards();
    bool closeCollection();

private:
    bool openInventoryTab(const std::string& step, int tab);
    engine::GameObject* inventoryRow(int kind, std::int64_t key) const;
};
