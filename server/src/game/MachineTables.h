#pragma once
// The machine tables the server decides outcomes from: the same text tables the client
// loads, read with the shared readers into containers of the server's own.

#include <string>
#include <vector>

#include "core/OrderedMap.h"
#include "core/TableRecords.h"

namespace server {

struct MachineTables {
    OrderedMap<int, WheelData> wheels;
    OrderedMap<int, ScoreBoard> board;
    OrderedMap<int, ScoreList> list;
    std::vector<EventOption> eventOpt;
    OrderedMap<int, EventMaster> eventMaster;
    std::vector<EventChangeFileInfo> eventChange;
    std::vector<CycleOption> cycleOpt;
    std::vector<int> belts;  // belt types on the conveyor

    // Reads <dir>/<Name>.txt for each machine table; false with `error` when the reel
    // strips or the score tables are missing or unusable.
    bool load(const std::string& dir, const std::string& beltFile, std::string& error);
};

}  // namespace server
