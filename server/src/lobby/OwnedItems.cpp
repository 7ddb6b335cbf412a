#include "lobby/OwnedItems.h"

#include <charconv>

#include "storage/Database.h"

namespace server {

namespace {

constexpr const char* kColumns = "id, item_key, in_use, layer, pos_x, pos_y, acquired_at, placed_at, pack, expires";

// A REAL column read as text and parsed without the locale; 0 when unreadable.
double realColumn(Statement& s, int column) {
    const std::string text = s.columnText(column);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

OwnedItem readRow(Statement& s) {
    OwnedItem o;
    o.id = s.columnInt(0);
    o.code = static_cast<int>(s.columnInt(1));
    o.inUse = s.columnInt(2) != 0;
    o.layer = static_cast<int>(s.columnInt(3));
    o.posX = realColumn(s, 4);
    o.posY = realColumn(s, 5);
    o.acquiredAt = s.columnInt(6);
    o.placedAt = s.columnInt(7);
    o.pack = s.columnInt(8) != 0;
    o.expires = s.columnInt(9);
    return o;
}

}  // namespace

// Locked until the caller's change commits: two changes of one copy at once (a sale and a
// sale, from two writers or two processes) see it one after the other.
std::optional<OwnedItem> findOwned(Database& db, std::int64_t player, const std::string& kind, std::int64_t itemId) {
    Statement& s = db.prepare(std::string("SELECT ") + kColumns +
                              " FROM items_owned WHERE id = ? AND player_id = ? AND kind = ? FOR UPDATE");
    s.bind(1, itemId).bind(2, player).bind(3, kind);
    std::optional<OwnedItem> out;
    if (s.step()) out = readRow(s);
    s.reset();
    return out;
}

std::vector<OwnedItem> listOwned(Database& db, std::int64_t player, const std::string& kind, bool inUseOnly) {
    Statement& s = db.prepare(std::string("SELECT ") + kColumns +
                              " FROM items_owned WHERE player_id = ? AND kind = ? AND in_use >= ? ORDER BY id");
    s.bind(1, player).bind(2, kind).bind(3, inUseOnly ? 1 : 0);
    std::vector<OwnedItem> out;
    while (s.step()) out.push_back(readRow(s));
    s.reset();
    return out;
}

}  // namespace server
