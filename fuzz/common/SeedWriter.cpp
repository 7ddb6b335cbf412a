// Fuzzing build: before the corpus is read, drop the target's seeds into the folder named
// by BRINEWICK_FUZZ_SEEDS (existing files are kept).
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = std::getenv("BRINEWICK_FUZZ_SEEDS");
    if (!dir || !*dir) return 0;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int n = 0;
    for (const std::string& seed : fuzzSeeds()) {
        auto path = std::filesystem::path(dir) / ("seed-" + std::to_string(n++));
        if (std::filesystem::exists(path, ec)) continue;
        std::ofstream(path, std::ios::binary).write(seed.data(), static_cast<std::streamsize>(seed.size()));
    }
    return 0;
}
