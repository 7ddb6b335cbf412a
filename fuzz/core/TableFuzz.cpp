// Any text fed to any table reader, the e-mail check or the Base64 decoder must end in a
// result, never a crash. The first byte picks which one reads the rest (one per input keeps
// each input cheap; the fuzzer reaches every reader through that byte).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Global.h"
#include "core/TableReader.h"
#include "FuzzSeeds.h"

namespace {

const char* const kTables[] = {"CycleOption", "EventOption", "WheelImgData", "WheelData",  "ScoreBoard",    "ScoreList",
                               "EventMaster", "EventChangeInfo", "CollectReward", "GiveWayData", "albumGirl", "itemFishTb",
                               "itemBGTb",    "badgeTb",     "itemPropTb",   "localize",  "inapp"};
constexpr std::size_t kTableCount = sizeof kTables / sizeof kTables[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t pick = data[0] % (kTableCount + 2);
    if (pick < kTableCount)
        TableReader::loadTable(kTables[pick], text);
    else if (pick == kTableCount)
        Global::IsValidEmail(text);
    else
        Global::Base64Decode(text);
    // Keep memory flat across runs.
    TableReader::clearTables();
    return 0;
}

// The first lines of every data table, each behind its reader's byte: real headers,
// separators and quoting.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (std::size_t i = 0; i < kTableCount; ++i) {
        std::ifstream in(std::string(BRINEWICK_SOURCE_DIR "/content/tables/") + kTables[i] + ".txt");
        std::string text(1, static_cast<char>(i)), line;
        for (int n = 0; n < 12 && std::getline(in, line); ++n) text += line + "\n";
        seeds.push_back(text);
    }
    seeds.push_back(std::string(1, '\0') + "id,name\n1,\"a,b\"\n2,\n");
    seeds.push_back(std::string(1, static_cast<char>(kTableCount)) + "nemo.reef@example.invalid");
    seeds.push_back(std::string(1, static_cast<char>(kTableCount + 1)) + "QnJpbmV3aWNr");
    return seeds;
}
