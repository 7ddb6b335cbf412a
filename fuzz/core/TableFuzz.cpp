// Any text fed to any table reader must end in a result, never a crash.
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"CycleOption", "EventOption", "WheelImgData", "WheelData", "ScoreBoard", "ScoreList",
                             "EventMaster", "EventChangeInfo", "CollectReward", "GiveWayData", "albumGirl",
                             "itemFishTb", "itemBGTb", "badgeTb", "itemPropTb", "localize", "inapp"})
        TableReader::loadTable(name, text);
    Global::IsValidEmail(text);
    Global::Base64Decode(text);
    // Keep memory flat across runs.
    TableReader::clearTables();
    return 0;
}

// The first lines of every data table: real headers, separators and quoting.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(BRINEWICK_SOURCE_DIR "/content/tables")) {
        std::ifstream in(entry.path());
        std::string text, line;
        for (int i = 0; i < 12 && std::getline(in, line); ++i) text += line + "\n";
        seeds.push_back(text);
    }
    seeds.emplace_back("id,name\n1,\"a,b\"\n2,\n");
    return seeds;
}
