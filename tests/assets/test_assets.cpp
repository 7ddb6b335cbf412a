// Every asset that the code, the tables and the asset list name must exist in the
// generated content; a missing one fails here instead of on a player's screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kContent = BRINEWICK_CONTENT_DIR;
const fs::path kSource = BRINEWICK_SOURCE_DIR;

// The stem has no extension, and one match among the five is enough. The extension is appended to
// the text, so a dot already in the name is kept.
bool hasFile(const fs::path& stem) {
    for (const char* ext : {".png", ".wav", ".ogg", ".json", ".txt"})
        if (fs::exists(fs::path(stem.string() + ext))) return true;
    return false;
}

// Folders are dropped and each file name is cut at its first dot, so fish/Carp.png and
// fish/Carp.anim.json both give "Carp". Without a catalogue folder the set is empty, since the
// directory iterator would throw on a missing path.
std::set<std::string> catalogueNames() {
    std::set<std::string> names;
    if (!fs::exists(kContent / "catalogue")) return names;
    for (auto& e : fs::recursive_directory_iterator(kContent / "catalogue"))
        if (e.is_regular_file()) {
            std::string n = e.path().filename().string();
            names.insert(n.substr(0, n.find('.')));
        }
    return names;
}

// Rows after the header of a shipped table, cells trimmed of spaces and CR.
std::vector<std::vector<std::string>> tableRows(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(kSource / "content/tables" / (table + ".txt"), std::ios::binary);
    std::string line;
    for (bool header = true; std::getline(in, line);) {
        if (header) { header = false; continue; }
        std::vector<std::string> cells;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, ',');) {
            // This removes spaces and quotes inside a cell too, so "Big Carp" becomes BigCarp. The
            // split at commas has already happened, so quotes do not protect a comma.
            c.erase(std::remove_if(c.begin(), c.end(), [](char ch) { return ch == '\r' || ch == ' ' || ch == '"'; }), c.end());
            cells.push_back(c);
        }
        // A blank line ending in CR LF still yields one cell, emptied by the clean-up above, and
        // is dropped here.
        if (!cells.empty() && !(cells.size() == 1 && cells[0].empty())) rows.push_back(cells);
    }
    return rows;
}

// Gathers every failed check, so one run reports all the gaps together instead of stopping at the
// first.
struct Missing {
    std::vector<std::string> list;
    void check(bool ok, const std::string& what) {
        if (!ok) list.push_back(what);
    }
    std::string text() const {
        std::string s;
        for (auto& m : list) s += "  " + m + "\n";
        return s;
    }
};

}  // namespace

TEST(Assets, EveryListedAssetIsGenerated) {
    std::ifstream in(kSource / "tools/asset_names.txt");
    ASSERT_TRUE(in) << "tools/asset_names.txt is missing";
    auto cat = catalogueNames();
    Missing m;
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        ++count;
        // The prefix is ten characters long, so "catalogue:Carp" looks up "Carp" in the set. Any
        // other line is a path under the content folder, without its extension.
        if (line.rfind("catalogue:", 0) == 0) m.check(cat.count(line.substr(10)) > 0, line);
        else m.check(hasFile(kContent / line), line);
    }
    // An empty or cut-down list would pass the check below with nothing missing, so a minimum size
    // is required as well.
    EXPECT_GT(count, 100);
    EXPECT_TRUE(m.list.empty()) << "not generated:\n" << m.text();
}

TEST(Assets, EveryPictureAndSoundTheTablesNameIsGenerated) {
    auto cat = catalogueNames();
    Missing m;
    // Columns count from 0. Rows too short for the column and empty cells are skipped, as they
    // name nothing. With the suffix "Sprite", a cell holding Carp needs CarpSprite in the
    // catalogue.
    auto need = [&](const std::string& table, size_t col, const std::string& suffix = "") {
        for (auto& r : tableRows(table))
            if (col < r.size() && !r[col].empty()) m.check(cat.count(r[col] + suffix) > 0, table + ": " + r[col] + suffix);
    };
    need("itemFishTb", 1);
    need("itemFishTb", 2, "Sprite");
    need("itemFishTb", 2, "_MiniSprite");
    need("itemBGTb", 1);
    need("itemBGTb", 2);
    need("itemPropTb", 1);
    need("itemPropTb", 2, "Sprite");
    need("badgeTb", 2);
    need("GiveWayData", 0);
    // These sounds are looked up as files under resources/Sound, not by catalogue name, so they do
    // not go through need.
    for (auto& r : tableRows("ScoreList"))
        if (r.size() > 5 && !r[5].empty()) m.check(hasFile(kContent / "resources/Sound" / r[5]), "ScoreList sound: " + r[5]);
    EXPECT_TRUE(m.list.empty()) << "not generated:\n" << m.text();
}

TEST(Assets, EverySoundAndTextureTheCodeNamesIsGenerated) {
    // Literal resource paths and sound-player calls in the client sources.
    const std::regex resource(R"re("((Sound|Texture)/[A-Za-z0-9_/]+)")re");
    // Only a call with a literal number and a literal name matches: Play(1, "Click") captures
    // Click. A name held in a variable is not seen by this test.
    const std::regex play(R"re(Play\(\s*\d+\s*,\s*"([A-Za-z0-9_]+)")re");
    Missing m;
    if (!fs::exists(kSource / "src")) GTEST_SKIP() << "no sources";
    for (auto& e : fs::recursive_directory_iterator(kSource / "src")) {
        auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(e.path());
        std::stringstream ss;
        ss << in.rdbuf();
        // The regex iterators below point into this string, so it must be a named variable that
        // outlives both loops.
        std::string text = ss.str();
        // Group 1 is the whole path without its quotes. A literal that carries an extension, such
        // as "Sound/Click.wav", does not match, because the pattern allows no dot before the
        // closing quote.
        for (std::sregex_iterator it(text.begin(), text.end(), resource), end; it != end; ++it)
            m.check(hasFile(kContent / "resources" / (*it)[1].str()), (*it)[1].str() + " in " + e.path().filename().string());
        for (std::sregex_iterator it(text.begin(), text.end(), play), end; it != end; ++it)
            m.check(hasFile(kContent / "resources/Sound" / (*it)[1].str()), "Sound/" + (*it)[1].str() + " in " + e.path().filename().string());
    }
    EXPECT_TRUE(m.list.empty()) << "not generated:\n" << m.text();
}

TEST(Assets, FrameStripsDescribeTheirFrames) {
    // Each strip's sidecar must agree with its picture and keep its states inside it.
    int strips = 0;
    for (auto& e : fs::recursive_directory_iterator(kContent)) {
        std::string n = e.path().filename().string();
        // The suffix is ten characters long. The size test comes first because a shorter name
        // would make the subtraction wrap round and substr throw.
        if (n.size() < 10 || n.substr(n.size() - 10) != ".anim.json") continue;
        ++strips;
        std::ifstream in(e.path());
        std::stringstream ss;
        ss << in.rdbuf();
        std::string j = ss.str();
        std::smatch fm;
        // A fatal check, because without a match the group is empty and stoi would throw.
        ASSERT_TRUE(std::regex_search(j, fm, std::regex(R"("frames": (\d+))"))) << n;
        int frames = std::stoi(fm[1]);
        EXPECT_GT(frames, 0) << n;
        static const std::regex toField(R"("to": (\d+))");
        // A state's end is a frame index counted from 0, so with 8 frames the highest value
        // accepted is 7.
        for (std::sregex_iterator it(j.begin(), j.end(), toField), end; it != end; ++it)
            EXPECT_LT(std::stoi((*it)[1]), frames) << n;
        EXPECT_TRUE(fs::exists(e.path().parent_path() / (n.substr(0, n.size() - 10) + ".png"))) << n;
    }
    EXPECT_GT(strips, 50);
}

TEST(Assets, CatalogueStaysSmall) {
    std::uintmax_t bytes = 0;
    for (auto& e : fs::recursive_directory_iterator(kContent / "catalogue"))
        if (e.is_regular_file()) bytes += e.file_size();
    // The total must stay below 31457280 bytes.
    EXPECT_LT(bytes, 30u * 1024 * 1024);
}
