#pragma once
// The rows of items_owned as the economy features read them: one owned copy of a fish,
// background, prop or badge. `id` is the owned-item key the client names a copy by;
// `code` is the catalogue key into the item's table.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

class Database;

struct OwnedItem {
    std::int64_t id = 0;
    int code = 0;
    bool inUse = false;      // fish swimming, background shown, prop placed, badge worn
    int layer = 0;
    double posX = 0, posY = 0;
    std::int64_t acquiredAt = 0;
    std::int64_t placedAt = 0;
    bool pack = false;       // badge still in its pack
    std::int64_t expires = 0;  // badge: unix seconds its days end
};

// The player's copy `itemId` of `kind`; nullopt when it is not the player's or not of that kind.
std::optional<OwnedItem> findOwned(Database& db, std::int64_t player, const std::string& kind, std::int64_t itemId);
// The player's copies of `kind` in the order they were bought; only those in use when asked.
std::vector<OwnedItem> listOwned(Database& db, std::int64_t player, const std::string& kind, bool inUseOnly = false);

}  // namespace server
