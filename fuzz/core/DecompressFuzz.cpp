// Decompress either returns bytes within the cap or throws BZip2Error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/BZip2Error.h"
#include "core/Global.h"
#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        // The cap is 65536 bytes of output, whatever the input's size.
        const auto out = Global::Decompress(std::span<const std::uint8_t>(data, size), 64 * 1024);
        if (out.size() > 64 * 1024) std::abort();
        // Since out already fits the cap, packing it and unpacking under the same cap must give
        // the same bytes back.
        if (Global::Decompress(Global::Compress(out), 64 * 1024) != out) std::abort();
    } catch (const BZip2Error&) {
    }
    return 0;
}

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    // Empty, one byte, a short run of zeros and a long run, all well below the cap.
    for (std::string plain : {std::string(), std::string("a"), std::string(20, '\0'), std::string(4000, 'x')}) {
        auto packed = Global::Compress(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
        seeds.emplace_back(packed.begin(), packed.end());
    }
    // A bare bzip2 stream header with no block after it.
    seeds.emplace_back("BZh9");
    return seeds;
}
