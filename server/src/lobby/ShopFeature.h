#pragma once
// The shop: buying fish, backgrounds, props and badges for G-Coin. The price is the
// server's table price; the debit and the new owned row commit together, and the debit is
// guarded (`gift >= price`), so two purchases with money for one pay once.

#include <memory>

#include "lobby/LobbyFeature.h"

namespace server {

struct ItemTables;

std::unique_ptr<LobbyFeature> makeShopFeature(LobbyContext& context, std::shared_ptr<const ItemTables> items);

}  // namespace server
