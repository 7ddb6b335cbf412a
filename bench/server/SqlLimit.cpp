// What the database itself can do for the server's hottest cycle: a spin and a take as the
// game server makes them, through the very calls it makes (the store's changes and the cycle
// history's rows, so the SQL is the server's by construction), on the server's own writer
// connection with its pragmas and its checkpoint thread, with the same group commit (every
// batch in one transaction without savepoints, as its first run goes), from one thread and
// without any networking. `callers` stands for as many connections, each with one request
// outstanding: a batch holds one operation of each (at most 256, the writer's batch limit).
// The server's figure at that many connections over this one is how close it comes to its
// database.
//   bench_sql_limit [callers] [seconds] [hit rate]
// Prints: "sql limit: C callers, batch B: X spin+take cycles/s (N cycles in S s)".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/CycleHistory.h"
#include "storage/Database.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"

namespace {

using Clock = std::chrono::steady_clock;
using server::Database;

constexpr std::size_t kMaxBatch = 256;  // the writer's default batch limit
constexpr std::int64_t kCost = 100;

// One batch as the writer runs it on SQLite when none of its operations fails: one
// transaction, one commit.
template <class F>
void asBatch(Database& db, const std::vector<std::int64_t>& ids, F&& op) {
    Database::Transaction tx(db);
    for (std::int64_t id : ids) op(id);
    tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
    const int callers = std::max(1, argc > 1 ? std::atoi(argv[1]) : 50);
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    // Share of spins that win (and so make their take write): the rooms' measured hit rate.
    const double hitRate = argc > 3 ? std::atof(argv[3]) : 0.79;
    const auto dir = std::filesystem::temp_directory_path() / ("bw-sql-limit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "limit.db").string();
    std::vector<std::int64_t> ids;
    {
        // The schema, the players and the store as the server makes them.
        server::DatabasePool pool(path);
        server::PlayerStore store(pool);
        server::CycleHistory history(store);
        for (int i = 0; i < callers; ++i) {
            const auto id = store.createAccount("limit" + std::to_string(i), "x", "l@x.com", 0);
            store.setBalances(*id, 1LL << 50, 0, 0);
            ids.push_back(*id);
        }
        // A spin answer of the usual size for the history rows (the server records the one it sent).
        GameMessages::WheelSpinAnswer answer;
        answer.wheel = {1, 2, 3, 4};
        std::mt19937_64 rng(7);
        std::bernoulli_distribution wins(hitRate);
        std::vector<std::int64_t> turn, wonBy;
        std::size_t cycles = 0;
        std::size_t next = 0;  // callers take turns when there are more than a batch holds
        const auto t0 = Clock::now();
        double elapsed = 0;
        while (elapsed < seconds) {
            const std::size_t batch = std::min<std::size_t>(ids.size(), kMaxBatch);
            turn.resize(batch);
            for (std::size_t i = 0; i < batch; ++i) turn[i] = ids[(next + i) % ids.size()];
            next = (next + batch) % ids.size();
            const auto now = static_cast<std::int64_t>(std::time(nullptr));
            wonBy.clear();
            {
                // The writer connection the store's queue uses, its checkpoints on their thread.
                auto writer = pool.write();
                asBatch(*writer, turn, [&](std::int64_t id) {
                    const std::int64_t win = wins(rng) ? 500 : 0;
                    if (win > 0) wonBy.push_back(id);
                    auto left = store.spin(*writer, id, kCost, win, false);
                    if (!left) std::abort();  // the players hold credits for the whole run
                    answer.resultScore = win;
                    answer.spinCount = left->spin;
                    answer.userGift = left->gift;
                    history.spin(*writer, id, 0, kCost, answer, {left->spin + kCost, left->medal, left->gift - left->settled},
                                 {left->spin, left->medal, left->gift}, now);
                });
                store.writes().betweenTransactions();  // as the queue does after each batch
            }
            {
                // A take after a losing spin reads on a pooled connection first (and finds
                // nothing to write); after a win it goes straight to the writer.
                auto reader = pool.lease();
                for (std::int64_t id : turn)
                    if (std::find(wonBy.begin(), wonBy.end(), id) == wonBy.end()) {
                        [[maybe_unused]] auto gift = server::PlayerStore::giftWhenNothingOwed(*reader, id);
                    }
            }
            if (!wonBy.empty()) {
                auto writer = pool.write();
                asBatch(*writer, wonBy, [&](std::int64_t id) {
                    const server::PlayerStore::Taken t = store.take(*writer, id);
                    if (t.paid > 0) history.take(*writer, id, t.paid, {t.spin, t.medal, t.gift});
                });
                store.writes().betweenTransactions();
            }
            cycles += batch;
            elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        std::printf("sql limit: %d callers, batch %zu: %.0f spin+take cycles/s (%zu cycles in %.2f s)\n", callers,
                    std::min<std::size_t>(ids.size(), kMaxBatch), cycles / elapsed, cycles, elapsed);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
