#pragma once
// Readers of the comma-separated data tables.
//
// Format shared by every table: the text is split at each LF; line 0 is a header
// (except "ScoreBoard" and "CollectReward"); each line is split at each comma with
// no quoting. Number columns tolerate surrounding white space (a CR of CRLF files
// included); "cut at CR" text columns drop everything from their first CR; other
// text columns keep it. A line with fewer columns than the table's threshold is
// skipped. A line with an unparsable number, a missing column it must carry, or a
// key already present ends that table at that line: earlier rows stay.
//
// The parseXxx functions are pure: they append to the container they are given.
// loadTable() parses a named table into its Global container.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/OrderedMap.h"
#include "core/TableRecords.h"

// Outcome of reading one table text.
struct TableReadResult {
    std::size_t rows = 0;                   // records added
    std::optional<std::size_t> stoppedAt;   // 0-based line that ended the table, if any
    std::string reason;                     // why it ended there
    bool complete() const { return !stoppedAt; }
};

namespace TableReader {

TableReadResult parseCycleOption(std::string_view text, std::vector<CycleOption>& out);
TableReadResult parseEventOption(std::string_view text, std::vector<EventOption>& out);
TableReadResult parseWheelImgData(std::string_view text, OrderedMap<int, WheelImgData>& out);
TableReadResult parseWheelData(std::string_view text, OrderedMap<int, WheelData>& out);
TableReadResult parseScoreBoard(std::string_view text, OrderedMap<int, ScoreBoard>& out);
TableReadResult parseScoreList(std::string_view text, OrderedMap<int, ScoreList>& out);
TableReadResult parseEventMaster(std::string_view text, OrderedMap<int, EventMaster>& out);
TableReadResult parseEventChangeInfo(std::string_view text, std::vector<EventChangeFileInfo>& out);
TableReadResult parseCollectReward(std::string_view text, OrderedMap<int, int>& out);
TableReadResult parseGiveWayData(std::string_view text, std::vector<GiveWayList>& out);
TableReadResult parseAlbumGirl(std::string_view text, OrderedMap<int, GirlDataTb>& out);
TableReadResult parseItemFish(std::string_view text, OrderedMap<int, ItemFishData>& out);
TableReadResult parseItemBG(std::string_view text, OrderedMap<int, ItemBGData>& out);
TableReadResult parseBadge(std::string_view text, OrderedMap<int, BadgeData>& out);
TableReadResult parseItemProp(std::string_view text, OrderedMap<int, ItemPropData>& out);
TableReadResult parseLocalize(std::string_view text, OrderedMap<std::string, LocalizeData>& out);
// "inapp": one store product id per line after the header, cut at CR; an empty line gives "".
TableReadResult parseInApp(std::string_view text, std::vector<std::string>& out);

// The 15 remote tables in the order the boot loads them.
const std::vector<std::string>& remoteTableOrder();

// Parses the table named assetName ("CycleOption", ..., "localize", "inapp") into
// its Global container. Unknown names return nullopt and change nothing.
std::optional<TableReadResult> loadTable(std::string_view assetName, std::string_view text);

// Empties every table container. The game loads its tables once per run; tests and tools
// that load them again clear them first (a second load into a full map keeps nothing).
void clearTables();

// ---- the column engine, exposed for the packaged tables and for tests ----
std::vector<std::string_view> splitLines(std::string_view text);
std::vector<std::string_view> splitColumns(std::string_view line);
// Decimal integer with optional sign and surrounding white space, within the type's range.
std::optional<std::int32_t> parseInt32(std::string_view column);
std::optional<std::int64_t> parseInt64(std::string_view column);
std::optional<std::uint8_t> parseByte(std::string_view column);
// The text up to its first CR.
std::string_view cutAtCR(std::string_view column);

}  // namespace TableReader
