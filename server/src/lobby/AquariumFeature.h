#pragma once
// The lobby aquarium: what the lobby shows ("GetItemUseInfo.php": the background in use,
// the fish swimming, the props placed with their layers and positions) and the saving of
// dragged prop positions ("MoveProp.php"). A position list is taken whole or not at all:
// every entry must name a placed prop of the player's on its own layer, within the tank.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lobby/LobbyFeature.h"

namespace server {

struct ItemTables;

std::unique_ptr<LobbyFeature> makeAquariumFeature(LobbyContext& context, std::shared_ptr<const ItemTables> items);

// One entry of "proplist": "key;layer;x;y" with decimal reals ("12.5", never a comma).
struct PropMove {
    std::int64_t key = 0;
    int layer = 0;
    double x = 0, y = 0;
};
// The entries of a whole "proplist"; nullopt when any entry is malformed, a layer is not
// 0 or 1, or a position lies outside the tank (|x| <= 360, |y| <= 640).
std::optional<std::vector<PropMove>> parsePropList(const std::string& text);
// A position as the lobby reads it back: the shortest decimal text, "12.5".
std::string positionText(double v);

}  // namespace server
