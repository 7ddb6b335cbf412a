#pragma once
// The asset names and timings the shipped data tables ask for. Missing or malformed
// tables leave the built-in defaults in place, so generation never depends on them.
#include <map>
#include <string>
#include <vector>

namespace artgen {

struct ReelTiming {
    int fps[4] = {12, 12, 12, 12};
    float playTime[4] = {1.0f, 1.2f, 1.5f, 2.0f};  // seconds of Ani1..Ani4
};

struct NamedItem {
    std::string name;
    int key = 0;
    bool night = false;  // backgrounds only
};

class GameTables {
public:
    // Reads <dir>/<Table>.txt for the tables that name pictures.
    void load(const std::string& dir);

    std::vector<NamedItem> fishIcons, fishTemplates, bgIcons, bgPictures, propIcons, propTemplates, badges, giveaways;
    std::map<int, ReelTiming> reelTiming;  // by picture id

    // Rows after the header line, split at commas, each cell trimmed of white space and CR.
    static std::vector<std::vector<std::string>> readRows(const std::string& file);
};

}  // namespace artgen
