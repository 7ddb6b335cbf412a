// Costs of the game-link stream helpers and of parsing the largest shipped tables.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "core/Global.h"
#include "core/TableReader.h"

namespace {

// Times four Global and TableReader calls, each in its own loop. Inputs are built before the loop,
// so only the call under test is measured. message() fills a repeatable byte pattern, for example
// index 9 gives 279 ^ 1 = 278, cut to 22, and table() loads a whole file under
// BRINEWICK_SOURCE_DIR unchanged.
std::vector<std::uint8_t> message(std::size_t n) {
    std::vector<std::uint8_t> m(n);
    for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 3));
    return m;
}

std::string table(const char* name) {
    std::ifstream in(std::string(BRINEWICK_SOURCE_DIR) + "/content/tables/" + name + ".txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_Compress200(benchmark::State& state) {
    const auto m = message(200);
    for (auto _ : state) benchmark::DoNotOptimize(Global::Compress(m));
}
BENCHMARK(BM_Compress200);

void BM_DecompressPadded4096(benchmark::State& state) {
    auto packed = Global::Compress(message(200));
    packed.resize(4096, 0);
    for (auto _ : state) benchmark::DoNotOptimize(Global::Decompress(packed));
}
BENCHMARK(BM_DecompressPadded4096);

void BM_ParseLocalize(benchmark::State& state) {
    const std::string text = table("localize");
    for (auto _ : state) {
        // A new map each iteration, so no parse meets entries left by the last; building and
        // destroying it is timed too.
        OrderedMap<std::string, LocalizeData> out;
        TableReader::parseLocalize(text, out);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_ParseLocalize);

void BM_ConvertDisplayNumber(benchmark::State& state) {
    std::int64_t n = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Global::ConvertDisplayNumber(n));
        // Varies the input up to ten digits without reaching 0, as 7 and the modulus share no
        // factor.
        n = n * 7 % 9999999967LL;
    }
}
BENCHMARK(BM_ConvertDisplayNumber);

}  // namespace

BENCHMARK_MAIN();
