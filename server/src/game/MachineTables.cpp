/*
 * Fills the machine tables from text files and then checks that the ones the server cannot do
 * without are usable. Loading itself is lenient and merely logs problems; the checks at the end of
 * load() decide between success and failure.
 */
#include "game/MachineTables.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "core/Log.h"
#include "core/TableReader.h"

namespace server {

namespace {

// Empty optional means the file could not be opened; an existing empty file gives an empty string.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

template <class Parse, class Container>
void loadOne(const std::string& dir, const char* name, Parse parse, Container& out) {
    auto text = readFile(dir + "/" + name + ".txt");
    if (!text) {
        BW_LOG_WARN("table ", name, " not found in ", dir);
        return;
    }
    // A parse that stops early is only a warning, and whatever it put in the container by then is
    // kept.
    TableReadResult r = parse(*text, out);
    if (!r.complete()) BW_LOG_WARN("table ", name, " stopped at line ", *r.stoppedAt, ": ", r.reason);
}

}  // namespace

bool MachineTables::load(const std::string& dir, const std::string& beltFile, std::string& error) {
    loadOne(dir, "WheelData", TableReader::parseWheelData, wheels);
    loadOne(dir, "ScoreBoard", TableReader::parseScoreBoard, board);
    loadOne(dir, "ScoreList", TableReader::parseScoreList, list);
    loadOne(dir, "EventOption", TableReader::parseEventOption, eventOpt);
    loadOne(dir, "EventMaster", TableReader::parseEventMaster, eventMaster);
    loadOne(dir, "EventChangeInfo", TableReader::parseEventChangeInfo, eventChange);
    loadOne(dir, "CycleOption", TableReader::parseCycleOption, cycleOpt);
    // A missing belt file is skipped silently and leaves belts as it was.
    if (auto text = readFile(beltFile)) {
        auto lines = TableReader::splitLines(*text);
        // Starts at 1 to pass over the first line; lines that do not parse as an integer are
        // ignored.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (auto v = TableReader::parseInt32(lines[i])) belts.push_back(*v);
        }
    }
    if (wheels.size() < 4) {
        error = "fewer than 4 reel strips in " + dir + "/WheelData.txt";
        return false;
    }
    // Checks the first four strips by position, not by key.
    for (std::size_t i = 0; i < 4; ++i) {
        if (wheels.entryAt(i).second.wdImg.empty()) {
            error = "empty reel strip in WheelData";
            return false;
        }
    }
    if (board.empty() || list.empty()) {
        error = "score board or score list missing in " + dir;
        return false;
    }
    return true;
}

}  // namespace server
