// Normal build: runs the target's seeds, a few cut and flipped variants of each, and any
// files named on the command line through the fuzz entry point. A fault shows as a crash
// or a sanitizer report; success prints the count.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSeeds.h"

namespace {

int feed(const std::string& input) {
    return LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> inputs = fuzzSeeds();
    inputs.emplace_back();
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::size_t runs = 0;
    for (const std::string& input : inputs) {
        feed(input);
        ++runs;
        // Truncations and single-byte flips: the cheapest mutations that hit length checks.
        for (std::size_t cut : {input.size() / 2, input.size() ? input.size() - 1 : 0}) {
            feed(input.substr(0, cut));
            ++runs;
        }
        for (std::size_t at = 0; at < input.size(); at += 1 + input.size() / 16) {
            std::string flipped = input;
            flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
            feed(flipped);
            ++runs;
        }
    }
    std::printf("%zu passed, 0 failed\n", runs);
    return 0;
}
