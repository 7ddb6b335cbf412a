#pragma once
// Collection cards: the cards a player holds (one element per copy) and the claim of a
// complete suit. A claim needs the 13 distinct numbers of the suit; it uses up one copy of
// each (duplicates stay), records the claim and puts the suit's reward from the server's
// table into the gift box, all in one operation on the writer, so a suit pays once.

#include <memory>

#include "lobby/LobbyFeature.h"

namespace server {

struct ItemTables;

std::unique_ptr<LobbyFeature> makeCollectionFeature(LobbyContext& context, std::shared_ptr<const ItemTables> items);

}  // namespace server
