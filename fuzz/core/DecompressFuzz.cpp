// Decompress either returns bytes within the cap or throws BZip2Error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/BZip2Error.h"
#include "core/Global.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto out = Global::Decompress(std::span<const std::uint8_t>(data, size), 64 * 1024);
        if (out.size() > 64 * 1024) std::abort();
        if (Global::Decompress(Global::Compress(out), 64 * 1024) != out) std::abort();
    } catch (const BZip2Error&) {
    }
    return 0;
}
