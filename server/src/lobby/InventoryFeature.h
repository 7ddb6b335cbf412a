#pragma once
// The inventory: what a player owns, putting fish into the aquarium (16 at most), the one
// background in use, placing and taking back props, wearing badges (a badge's days start
// when it is first taken out of its pack), and selling any copy for the value the server
// computes from its tables. Each change is one operation on the writer: the ownership
// check, the rule and the credit commit together, so a copy sells once.

#include <cstdint>
#include <memory>

#include "core/TableRecords.h"
#include "lobby/LobbyFeature.h"

namespace server {

struct ItemTables;

std::unique_ptr<LobbyFeature> makeInventoryFeature(LobbyContext& context, std::shared_ptr<const ItemTables> items);

// Sale value of a fish in the aquarium for `days` whole days (0 when it is not in it):
// class min(days / upgradeTime, upgradeMax) + 1, times upgradeCoin.
std::int64_t fishSaleValue(const ItemFishData& fish, std::int64_t days);

}  // namespace server
