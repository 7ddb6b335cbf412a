/*
 * Reads comma-separated game tables into the lists of names and reel timings that the art jobs
 * draw from. GameTables::load takes each table through readRows, which skips the header and trims
 * the cells, and addName then filters the names. A table that cannot be opened yields no rows and
 * so adds nothing.
 */
#include "GameTables.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace artgen {
namespace {

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n\"");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n\"");
    return s.substr(a, b - a + 1);
}

// A leading number is enough, so "12abc" gives 12; empty, non-numeric or out-of-range text gives
// the fallback.
int toInt(const std::string& s, int fallback) {
    try {
        size_t used = 0;
        int v = std::stoi(s, &used);
        return used ? v : fallback;
    } catch (...) {
        return fallback;
    }
}

// A name may only become a file name when it cannot leave its folder.
bool safeName(const std::string& n) {
    if (n.empty() || n.size() > 80) return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// The first row with a given name wins and later duplicates are dropped, key included. The column
// check also guarantees that row[0] exists.
void addName(std::vector<NamedItem>& list, const std::vector<std::string>& row, size_t col, bool night = false) {
    if (col >= row.size() || !safeName(row[col])) return;
    for (const auto& it : list)
        if (it.name == row[col]) return;
    list.push_back({row[col], toInt(row[0], 0), night});
}

}  // namespace

std::vector<std::vector<std::string>> GameTables::readRows(const std::string& file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(file, std::ios::binary);
    if (!in) return rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {
            header = false;
            continue;
        }
        if (trim(line).empty()) continue;
        // A trailing comma produces no final empty cell, so rows can differ in length and callers
        // check the size before indexing.
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) cells.push_back(trim(cell));
        rows.push_back(std::move(cells));
    }
    return rows;
}

void GameTables::load(const std::string& dir) {
    auto path = [&](const char* t) { return dir + "/" + t + ".txt"; };
    for (auto& r : readRows(path("itemFishTb"))) {
        addName(fishIcons, r, 1);
        addName(fishTemplates, r, 2);
    }
    for (auto& r : readRows(path("itemBGTb"))) {
        bool night = r.size() > 6 && toInt(r[6], 0) != 0;
        addName(bgIcons, r, 1, night);
        addName(bgPictures, r, 2, night);
    }
    for (auto& r : readRows(path("itemPropTb"))) {
        addName(propIcons, r, 1);
        addName(propTemplates, r, 2);
    }
    for (auto& r : readRows(path("badgeTb"))) addName(badges, r, 2);
    for (auto& r : readRows(path("GiveWayData"))) {
        if (r.empty() || !safeName(r[0])) continue;
        // The key is the position among the accepted rows, so a skipped row leaves no gap.
        giveaways.push_back({r[0], int(giveaways.size()), false});
    }
    for (auto& r : readRows(path("WheelImgData"))) {
        // Nine cells are needed: the key, four frame rates and four play times.
        if (r.size() < 9) continue;
        ReelTiming t;
        for (int k = 0; k < 4; ++k) {
            t.fps[k] = std::clamp(toInt(r[1 + k], 12), 4, 30);
            int pt = toInt(r[5 + k], 0);
            // Play times above 20 are milliseconds; smaller ones are seconds.
            float sec = pt > 20 ? pt / 1000.f : float(pt);
            // 1500 becomes 1.5 s and is stored; 0 or 20 falls outside the range and leaves the
            // default play time in place.
            if (sec > 0.1f && sec < 10.f) t.playTime[k] = sec;
        }
        reelTiming[toInt(r[0], -1)] = t;
    }
}

}  // namespace artgen
