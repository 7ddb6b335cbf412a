/*
 * Parses comma-separated table text into typed records and stores them in the Global containers.
 * loadTable picks a parser by table name, and the parsers run through readList or readMap, which
 * share the line loop in readRows. A Row accessor that meets a missing or malformed column throws
 * RowStop; readRows catches it, ends that table and reports the line, while rows stored earlier
 * stay. Parsers add to their container without emptying it, so clearTables has to run before a
 * reload.
 */
#include "core/TableReader.h"

#include <charconv>
#include <limits>
#include <stdexcept>

#include "core/Global.h"
#include "core/Log.h"

namespace TableReader {
namespace {

// Thrown by Row accessors; ends the table at the current line.
struct RowStop {
    std::string reason;
};

// The range from tab to carriage return covers the '\r' left by CRLF line ends, so a number in the
// last column still parses.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Parses as int64 first and then checks the range of T, so one routine serves all widths. " 42\r"
// gives 42, while "300" gives nullopt for a byte.
template <class T>
std::optional<T> parseInteger(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    // std::from_chars does not accept a leading '+', so it is removed by hand. The check for '-'
    // afterwards stops "+-5" from being read as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    std::int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so "12x" is refused rather than read as 12; values beyond
    // int64 are reported through ec.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(v);
}

// Typed access to the columns of one line.
class Row {
public:
    // The columns are views into the table text, which must stay alive as long as the Row.
    explicit Row(std::vector<std::string_view> cols) : cols_(std::move(cols)) {}
    std::size_t size() const { return cols_.size(); }

    // The other accessors go through here, so reading past the last column ends the table instead
    // of reading out of bounds.
    std::string_view raw(std::size_t i) const {
        if (i >= cols_.size()) throw RowStop{"missing column " + std::to_string(i)};
        return cols_[i];
    }
    int i32(std::size_t i) const { return number(parseInt32(raw(i)), i); }
    std::int64_t i64(std::size_t i) const { return number(parseInt64(raw(i)), i); }
    std::uint8_t u8(std::size_t i) const { return number(parseByte(raw(i)), i); }
    std::string text(std::size_t i) const { return std::string(raw(i)); }
    // For text in a line's last column: text() would keep the '\r' of a CRLF file in the string.
    std::string textCut(std::size_t i) const { return std::string(cutAtCR(raw(i))); }

private:
    template <class T>
    static T number(std::optional<T> v, std::size_t i) {
        if (!v) throw RowStop{"bad number in column " + std::to_string(i)};
        return *v;
    }
    std::vector<std::string_view> cols_;
};

// Walks the lines from firstLine; lines with fewer than minColumns columns are
// skipped. onRow returns false to end the table (a duplicate key).
template <class F>
TableReadResult readRows(std::string_view text, std::size_t firstLine, std::size_t minColumns, F&& onRow) {
    // Line numbers count from 0 in the whole text, including skipped lines, so stoppedAt can be
    // matched directly to a position in the file.
    TableReadResult result;
    const auto lines = splitLines(text);
    for (std::size_t n = firstLine; n < lines.size(); ++n) {
        Row row(splitColumns(lines[n]));
        // This also passes over the empty line after a final newline: it splits into one empty
        // column, fewer than most tables ask for.
        if (row.size() < minColumns) continue;
        try {
            if (!onRow(row, n)) {
                result.stoppedAt = n;
                result.reason = "duplicate key";
                break;
            }
            // Counted only after onRow has stored the row, so the line that ends the table is not
            // included.
            ++result.rows;
        } catch (const RowStop& stop) {
            result.stoppedAt = n;
            result.reason = stop.reason;
            break;
        }
    }
    return result;
}

template <class T, class Make>
TableReadResult readList(std::string_view text, std::size_t minColumns, std::vector<T>& out, Make make) {
    return readRows(text, 1, minColumns, [&](const Row& r, std::size_t) {
        out.push_back(make(r));
        return true;
    });
}

// Column 0 is the key, taken as text or as an int depending on K. A repeated key ends the table at
// that line, and the value stored first stays.
template <class K, class T, class Make>
TableReadResult readMap(std::string_view text, std::size_t firstLine, std::size_t minColumns, OrderedMap<K, T>& out,
                        Make make) {
    return readRows(text, firstLine, minColumns, [&](const Row& r, std::size_t) {
        K key;
        if constexpr (std::is_same_v<K, std::string>)
            key = r.text(0);
        else
            key = r.i32(0);
        // A line with both a bad column and a repeated key is therefore reported as a bad or
        // missing column, not as a duplicate.
        T value = make(r);  // all columns parse before the key is checked
        return out.insert(key, std::move(value));
    });
}

}  // namespace

// The result has at least one element: empty text gives one empty line, and "a\n" gives "a" and an
// empty line. parseScoreBoard relies on this when it reads lines[0].
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
}

// Splits at each comma with no quoting, so a text column cannot contain one. Empty columns count:
// "1,,2" gives three and "1," gives two.
std::vector<std::string_view> splitColumns(std::string_view line) {
    std::vector<std::string_view> cols;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            cols.push_back(line.substr(start));
            return cols;
        }
        cols.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

std::optional<std::int32_t> parseInt32(std::string_view c) { return parseInteger<std::int32_t>(c); }
std::optional<std::int64_t> parseInt64(std::string_view c) {
    // int64 range: from_chars into int64 already checks it.
    return parseInteger<std::int64_t>(c);
}
std::optional<std::uint8_t> parseByte(std::string_view c) { return parseInteger<std::uint8_t>(c); }

// Drops everything from the first '\r' on, not just one at the end.
std::string_view cutAtCR(std::string_view c) {
    const std::size_t cr = c.find('\r');
    return cr == std::string_view::npos ? c : c.substr(0, cr);
}

TableReadResult parseCycleOption(std::string_view text, std::vector<CycleOption>& out) {
    return readList(text, 9, out, [](const Row& r) {
        return CycleOption{r.i32(0), r.i32(1), r.i32(2), r.i32(3), r.i32(4), r.i32(5), r.i32(6), r.i32(7), r.i32(8)};
    });
}

TableReadResult parseEventOption(std::string_view text, std::vector<EventOption>& out) {
    return readList(text, 8, out, [](const Row& r) {
        return EventOption{r.i32(0), r.i32(1), r.i32(2), r.i32(3), r.i32(4), r.i32(5), r.i32(6), r.i32(7)};
    });
}

TableReadResult parseWheelImgData(std::string_view text, OrderedMap<int, WheelImgData>& out) {
    return readMap(text, 1, 9, out, [](const Row& r) {
        return WheelImgData{r.i32(1), r.i32(2), r.i32(3), r.i32(4), r.i32(5), r.i32(6), r.i32(7), r.i32(8)};
    });
}

TableReadResult parseWheelData(std::string_view text, OrderedMap<int, WheelData>& out) {
    return readMap(text, 1, 25, out, [](const Row& r) {
        WheelData d;
        // The strip is as long as the line: 25 columns give 24 pictures. That length is the ring
        // size pictureGrid wraps with. A trailing comma adds an empty column, which fails as a
        // number and ends the table.
        for (std::size_t i = 1; i < r.size(); ++i) d.wdImg.push_back(r.i32(i));
        return d;
    });
}

TableReadResult parseScoreBoard(std::string_view text, OrderedMap<int, ScoreBoard>& out) {
    // Line 0 is not skipped: with 7 or more columns it stands for the entry -1
    // whose fields are all -1 (the "no win" row).
    TableReadResult result;
    const auto lines = splitLines(text);
    if (splitColumns(lines[0]).size() >= 7) {
        // As -1 matches any picture, this row fits every grid row. The score search walks from the
        // last entry back, so when the map starts empty this entry is tried last, after the real
        // rows have failed. If key -1 is already present, for example on a reload without
        // clearing, nothing more is read.
        if (!out.insert(-1, ScoreBoard{-1, -1, -1, -1, -1, -1, -1})) {
            result.stoppedAt = 0;
            result.reason = "duplicate key";
            return result;
        }
        result.rows = 1;
    }
    TableReadResult rest = readMap(text, 1, 7, out, [](const Row& r) {
        return ScoreBoard{r.i32(1), r.i32(2), r.i32(3), r.i32(4), r.i32(5), r.i32(6), r.i32(7)};
    });
    rest.rows += result.rows;
    return rest;
}

TableReadResult parseScoreList(std::string_view text, OrderedMap<int, ScoreList>& out) {
    return readMap(text, 1, 5, out, [](const Row& r) {
        return ScoreList{r.i32(1), r.i32(2), r.i64(3), r.i32(4), r.textCut(5)};
    });
}

TableReadResult parseEventMaster(std::string_view text, OrderedMap<int, EventMaster>& out) {
    return readMap(text, 1, 5, out,
                   [](const Row& r) { return EventMaster{r.text(1), r.i64(2), r.i64(3), r.i32(4)}; });
}

TableReadResult parseEventChangeInfo(std::string_view text, std::vector<EventChangeFileInfo>& out) {
    return readList(text, 5, out, [](const Row& r) {
        EventChangeFileInfo e;
        e.nIndex = r.i32(0);
        e.nType = r.i32(1);
        for (std::size_t i = 2; i < 6; ++i) e.nWheelNo.push_back(r.i32(i));
        for (std::size_t i = 6; i < 10; ++i) e.nReelNo.push_back(r.i32(i));
        // The columns from 10 on are groups of three: index, original item, replacement. 16
        // columns give two changes. An incomplete last group throws before the record is stored,
        // so the three vectors of a stored record have equal length.
        for (std::size_t i = 10; i < r.size(); i += 3) {
            e.nChangeIndex.push_back(r.i32(i));
            e.nOriginItem.push_back(r.i32(i + 1));
            e.nChangeItem.push_back(r.i32(i + 2));
        }
        return e;
    });
}

TableReadResult parseCollectReward(std::string_view text, OrderedMap<int, int>& out) {
    return readMap(text, 0, 2, out, [](const Row& r) { return r.i32(1); });
}

TableReadResult parseGiveWayData(std::string_view text, std::vector<GiveWayList>& out) {
    // With a minimum of 0 no line is passed over as too short; one without a second column ends
    // the table.
    return readList(text, 0, out, [](const Row& r) { return GiveWayList{r.text(0), r.i64(1)}; });
}

TableReadResult parseAlbumGirl(std::string_view text, OrderedMap<int, GirlDataTb>& out) {
    return readMap(text, 1, 3, out, [](const Row& r) { return GirlDataTb{r.text(1), r.i32(2)}; });
}

TableReadResult parseItemFish(std::string_view text, OrderedMap<int, ItemFishData>& out) {
    return readMap(text, 1, 7, out, [](const Row& r) {
        // The numeric columns trim their own white space, so only the closing text column needs
        // the '\r' cut off.
        return ItemFishData{r.text(1), r.text(2), r.i64(3), r.i64(4), r.u8(5), r.i32(6), r.i32(7), r.textCut(8)};
    });
}

TableReadResult parseItemBG(std::string_view text, OrderedMap<int, ItemBGData>& out) {
    return readMap(text, 1, 6, out, [](const Row& r) {
        return ItemBGData{r.text(1), r.text(2), r.text(3), r.i64(4), r.i64(5), r.u8(6), r.textCut(7)};
    });
}

TableReadResult parseBadge(std::string_view text, OrderedMap<int, BadgeData>& out) {
    return readMap(text, 1, 6, out,
                   [](const Row& r) { return BadgeData{r.text(1), r.text(2), r.i64(3), r.i64(4), r.i32(5)}; });
}

TableReadResult parseItemProp(std::string_view text, OrderedMap<int, ItemPropData>& out) {
    return readMap(text, 1, 6, out, [](const Row& r) {
        return ItemPropData{r.text(1), r.text(2), r.text(3), r.i64(4), r.i64(5), r.textCut(6)};
    });
}

TableReadResult parseLocalize(std::string_view text, OrderedMap<std::string, LocalizeData>& out) {
    return readMap(text, 1, 3, out, [](const Row& r) {
        LocalizeData d;
        // Takes as many texts as the line has: localize[0] comes from column 1, localize[1] from
        // column 2, and so on.
        for (std::size_t i = 1; i < r.size(); ++i) d.localize.push_back(r.text(i));
        return d;
    });
}

TableReadResult parseInApp(std::string_view text, std::vector<std::string>& out) {
    // Only the first column is kept; further columns on the line are ignored.
    return readList(text, 0, out, [](const Row& r) { return r.textCut(0); });
}

// TableLoader requests tables in this order and compares names to recognise a stray completion, so
// each name must appear once. A name added here also needs a branch in loadTable, or its text is
// dropped with a warning. "localize" and "inapp" are known to loadTable but are not part of this
// sequence.
const std::vector<std::string>& remoteTableOrder() {
    static const std::vector<std::string> order{
        "CycleOption", "EventOption", "WheelImgData", "WheelData", "ScoreBoard",
        "ScoreList",   "EventMaster", "EventChangeInfo", "CollectReward", "GiveWayData",
        "albumGirl",   "itemFishTb",  "itemBGTb",     "badgeTb",     "itemPropTb"};
    return order;
}

// nullopt means the name is unknown and no container was touched. A table that ended early still
// returns its result, with the rows before the stop already in Global. Names are compared exactly,
// including case.
std::optional<TableReadResult> loadTable(std::string_view name, std::string_view text) {
    std::optional<TableReadResult> r;
    if (name == "CycleOption") r = parseCycleOption(text, Global::cycleOpt);
    else if (name == "EventOption") r = parseEventOption(text, Global::eventOpt);
    else if (name == "WheelImgData") r = parseWheelImgData(text, Global::gWhIgData);
    else if (name == "WheelData") r = parseWheelData(text, Global::gWhData);
    else if (name == "ScoreBoard") r = parseScoreBoard(text, Global::gscBoardhData);
    else if (name == "ScoreList") r = parseScoreList(text, Global::gscListData);
    else if (name == "EventMaster") r = parseEventMaster(text, Global::gEventMaster);
    else if (name == "EventChangeInfo") r = parseEventChangeInfo(text, Global::evtChgFileInfoOpt);
    else if (name == "CollectReward") r = parseCollectReward(text, Global::gCollectReward);
    else if (name == "GiveWayData") r = parseGiveWayData(text, Global::giveways);
    else if (name == "albumGirl") r = parseAlbumGirl(text, Global::girlTbData);
    else if (name == "itemFishTb") r = parseItemFish(text, Global::gItemFishData);
    else if (name == "itemBGTb") r = parseItemBG(text, Global::gBGData);
    else if (name == "badgeTb") r = parseBadge(text, Global::gBadgeData);
    else if (name == "itemPropTb") r = parseItemProp(text, Global::gPropData);
    else if (name == "localize") r = parseLocalize(text, Global::localizeData);
    else if (name == "inapp") r = parseInApp(text, Global::gInAppData);
    else {
        Log::warn("table '", name, "' is not a known table");
        return std::nullopt;
    }
    if (!r->complete())
        Log::warn("table '", name, "' ended at line ", *r->stoppedAt, " (", r->reason, "); ", r->rows, " rows kept");
    return r;
}

// Empties the containers loadTable fills, and also beltList and gEmoData, which it does not fill.
// Without this call before a reload, map tables would stop at the first key already present and
// list tables would hold their rows twice. Pointers obtained from OrderedMap::find on these maps
// are invalid afterwards.
void clearTables() {
    Global::gWhIgData.clear();
    Global::gWhData.clear();
    Global::gscBoardhData.clear();
    Global::gscListData.clear();
    Global::gEventMaster.clear();
    Global::gCollectReward.clear();
    Global::girlTbData.clear();
    Global::localizeData.clear();
    Global::cycleOpt.clear();
    Global::eventOpt.clear();
    Global::evtChgFileInfoOpt.clear();
    Global::beltList.clear();
    Global::giveways.clear();
    Global::gInAppData.clear();
    Global::gItemFishData.clear();
    Global::gEmoData.clear();
    Global::gBadgeData.clear();
    Global::gBGData.clear();
    Global::gPropData.clear();
}

}  // namespace TableReader
