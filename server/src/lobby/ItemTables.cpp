/*
 * Loads the game's item tables from text files and formats the dates of owned items. The loader
 * reads one file at a time as a whole, passes the text to that table's own parser and lets it fill
 * the matching map. The finished set leaves as a pointer to const, so holders share it without
 * changing it.
 */
#include "lobby/ItemTables.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include "core/Log.h"
#include "core/TableReader.h"

namespace server {

namespace {

template <class Parse, class Container>
void readTable(const std::string& dir, const char* name, Parse parse, Container& out) {
    std::ifstream in(dir + "/" + name + ".txt", std::ios::binary);
    if (!in) {
        BW_LOG_WARN("item table ", name, " not found in ", dir);
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    TableReadResult r = parse(text.str(), out);
    // A parse that stops partway is only logged, and the load goes on with the next table.
    if (!r.complete()) BW_LOG_WARN("item table ", name, " stopped at line ", *r.stoppedAt, ": ", r.reason);
}

}  // namespace

std::shared_ptr<const ItemTables> ItemTables::load(const std::string& dir) {
    auto t = std::make_shared<ItemTables>();
    readTable(dir, "itemFishTb", TableReader::parseItemFish, t->fish);
    readTable(dir, "itemBGTb", TableReader::parseItemBG, t->backgrounds);
    readTable(dir, "itemPropTb", TableReader::parseItemProp, t->props);
    readTable(dir, "badgeTb", TableReader::parseBadge, t->badges);
    readTable(dir, "CollectReward", TableReader::parseCollectReward, t->collectReward);
    return t;
}

std::string itemDateText(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    // With a four-digit year this writes 19 characters and a terminator, which fits the 32 bytes;
    // 0 gives "1970-01-01 00:00:00".
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace server
