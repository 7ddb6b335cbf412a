// The balance writes of the game link: what one spin and one take cost in the store, without
// sockets. On one thread each write is a batch of one (the writer thread's hand-off included);
// with many threads the writes share batches and commits.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"

namespace {

struct StoreFixture {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bw-storebench-" + std::to_string(::getpid()));
    std::unique_ptr<server::DatabasePool> pool;
    std::unique_ptr<server::PlayerStore> store;
    std::vector<std::int64_t> ids;

    explicit StoreFixture(int players, std::size_t connections) {
        std::filesystem::create_directories(dir);
        pool = std::make_unique<server::DatabasePool>((dir / "b.db").string(), connections);
        store = std::make_unique<server::PlayerStore>(*pool);
        for (int i = 0; i < players; ++i) {
            auto id = *store->createAccount("bench" + std::to_string(i), "x", "b@x.com", 0);
            store->setLoginKey(id, "K");
            store->setBalances(id, 1LL << 40, 0, 0);
            ids.push_back(id);
        }
    }
    ~StoreFixture() {
        store.reset();
        pool.reset();
        std::filesystem::remove_all(dir);
    }
};

void cycle(server::PlayerStore& store, std::int64_t id, std::int64_t win) {
    benchmark::DoNotOptimize(store.keyMatches(id, "K"));
    benchmark::DoNotOptimize(store.spin(id, 100, win, false));
    benchmark::DoNotOptimize(store.keyMatches(id, "K"));
    benchmark::DoNotOptimize(store.take(id));
}

// A losing spin and its take (the common cycle), then a winning one.
void BM_StoreSpinTake(benchmark::State& state) {
    StoreFixture f(1, 4);
    for (auto _ : state) cycle(*f.store, f.ids[0], state.range(0));
}
BENCHMARK(BM_StoreSpinTake)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

// Many players' request threads on one store: the cost of the shared write path under
// contention (wall time per cycle and thread; items/s is the store's cycle rate).
std::unique_ptr<StoreFixture> shared;
void BM_StoreSpinTakeThreads(benchmark::State& state) {
    if (state.thread_index() == 0) shared = std::make_unique<StoreFixture>(state.threads(), 32);
    // Google Benchmark starts the timed loop of all threads together, after the set-up.
    for (auto _ : state) cycle(*shared->store, shared->ids[static_cast<std::size_t>(state.thread_index())], 0);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) shared.reset();
}
BENCHMARK(BM_StoreSpinTakeThreads)->Threads(8)->Threads(50)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
