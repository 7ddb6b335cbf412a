// Spin decisions per second, and (after the benchmarks) the measured return of one million
// spins in each room against the setting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "game/GameRules.h"
#include "game/MachineTables.h"
#include "sim/Simulator.h"

namespace {

// Loaded once, on the first call, and shared by the benchmarks and the simulation. A failed load
// is printed and the tables are returned as they stand.
const server::MachineTables& tables() {
    static server::MachineTables t = [] {
        server::MachineTables m;
        std::string error;
        std::string root = BRINEWICK_SOURCE_DIR;
        if (!m.load(root + "/content/tables", root + "/content/resources/Table/BeltList.txt", error))
            std::fprintf(stderr, "%s\n", error.c_str());
        return m;
    }();
    return t;
}

// Rules are built outside the loop and the seed is fixed, so each run times the same sequence of
// draws.
void BM_DrawSpin(benchmark::State& state) {
    server::GameRules rules(tables(), 0.95);
    server::Rng rng(1);
    for (auto _ : state) benchmark::DoNotOptimize(rules.drawSpin(0, rng));
}
BENCHMARK(BM_DrawSpin);

void BM_BuildRules(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(server::GameRules(tables(), 0.95));
}
BENCHMARK(BM_BuildRules)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A filtered run measures only the chosen benchmarks; the return figures take seconds.
    bool filtered = false;
    // Checks for the flag at the start of an argument. This must come before Initialize, which
    // removes the flags it recognises from argv.
    for (int i = 1; i < argc; ++i) filtered = filtered || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (filtered) return 0;
    for (double rtp : {0.90, 0.95}) {
        server::GameRules rules(tables(), rtp);
        for (int room = 0; room < 4; ++room) {
            // Seeds run from 1000 to 1003 by room and are the same for both settings, so the
            // figures repeat from run to run.
            auto r = server::simulate(rules, 1000000, room, 1000 + room);
            // Relative deviation in percent: a return of 0.9405 against 0.95 gives -1.00.
            double off = (r.returnToPlayer() - rtp) / rtp * 100.0;
            std::printf("rtp %.2f room %d: return %.4f (%+.2f %%), spin return %.4f, hit rate %.4f, largest win %lld\n", rtp,
                        room, r.returnToPlayer(), off, r.spinReturn(), r.hitRate(), static_cast<long long>(r.largestWin));
        }
    }
    return 0;
}
