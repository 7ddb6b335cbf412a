#pragma once
// The server's own copy of the item, badge and collection-reward tables, read with the
// shared table readers from the same text tables the client downloads. Every price, sale
// value, badge lifetime and suit reward the economy endpoints use comes from here, never
// from the request. Read once at start-up; immutable afterwards, so any thread may read it.

#include <cstdint>
#include <memory>
#include <string>

#include "core/OrderedMap.h"
#include "core/TableRecords.h"

namespace server {

struct ItemTables {
    OrderedMap<int, ItemFishData> fish;
    OrderedMap<int, ItemBGData> backgrounds;
    OrderedMap<int, ItemPropData> props;
    OrderedMap<int, BadgeData> badges;
    OrderedMap<int, int> collectReward;  // suit -> G-Coin

    // Reads <dir>/itemFishTb.txt, itemBGTb.txt, itemPropTb.txt, badgeTb.txt and
    // CollectReward.txt; a missing or broken table leaves its map (partly) empty and is logged.
    static std::shared_ptr<const ItemTables> load(const std::string& dir);
};

// Owned-item dates as the inventory lists them: "YYYY-MM-DD HH:MM:SS" (UTC).
std::string itemDateText(std::int64_t unixSeconds);

}  // namespace server
