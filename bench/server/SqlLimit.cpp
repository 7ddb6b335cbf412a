// What the database itself can do for the server's hottest cycle: the exact SQL of a spin
// and of a take, on the same SQLite pragmas, with the same group commit (every operation of
// a batch in its own savepoint, one commit per batch) and the log checkpoints on a thread of
// their own, from one thread and without any networking. `callers` stands for as many
// connections, each with one request outstanding: a batch holds one operation of each (at
// most 256, the writer's batch limit). The server's figure at that many connections over
// this one is how close it comes to its database.
//   bench_sql_limit [callers] [seconds] [hit rate]
// Prints: "sql limit: C callers, batch B: X spin+take cycles/s (N cycles in S s)".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "storage/Checkpointer.h"
#include "storage/Database.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "storage/SqliteDatabase.h"

namespace {

using Clock = std::chrono::steady_clock;
using server::Database;
using server::Statement;

constexpr std::size_t kMaxBatch = 256;  // the writer's default batch limit
constexpr std::int64_t kCost = 100;

// One operation in the batch, as the writer runs it: inside a savepoint, the last one's
// released as this one's begins.
template <class F>
void inSavepoint(Database& db, bool first, F&& op) {
    db.execScript(first ? "SAVEPOINT op" : "RELEASE op; SAVEPOINT op");
    op();
}

void spin(Database& db, bool first, std::int64_t id, std::int64_t win) {
    inSavepoint(db, first, [&] {
        Statement& r = db.prepare("SELECT drop_belt, drop_gift, drop_spin, win, wup_base, wup_count, rich FROM pending WHERE player_id=?");
        r.bind(1, id);
        const std::int64_t before = r.step() ? r.columnInt(3) : 0;
        r.reset();
        Statement& up = db.prepare(
            "UPDATE players SET spin = spin - ?1, gift = gift + ?2 WHERE id=?3 AND spin >= ?1 RETURNING spin, gift");
        up.bind(1, kCost).bind(2, before).bind(3, id);
        if (!up.step()) std::abort();  // the players hold credits for the whole run
        up.reset();
        db.prepare(
              "INSERT INTO pending(player_id, win, rich) VALUES (?1, ?2, ?3) ON CONFLICT(player_id) DO UPDATE SET "
              "win=excluded.win, rich=excluded.rich, wup_base=0, wup_count=0")
            .bind(1, id)
            .bind(2, win)
            .bind(3, 0)
            .exec();
    });
}

// The read every take makes on a reader connection; true when a win must be credited.
bool takeNeedsWrite(Database& reader, std::int64_t id) {
    Statement& s = reader.prepare(
        "SELECT p.gift, COALESCE(q.win, 0) FROM players p LEFT JOIN pending q ON q.player_id = p.id WHERE p.id=?");
    s.bind(1, id);
    const std::int64_t win = s.step() ? s.columnInt(1) : 0;
    s.reset();
    return win > 0;
}

void take(Database& db, bool first, std::int64_t id) {
    inSavepoint(db, first, [&] {
        Statement& up = db.prepare(
            "UPDATE players SET gift = gift + COALESCE((SELECT win FROM pending WHERE player_id=?1), 0) WHERE id=?1 "
            "RETURNING gift");
        up.bind(1, id);
        up.step();
        up.reset();
        db.prepare("UPDATE pending SET win=0, wup_base=0, wup_count=0 WHERE player_id=?").bind(1, id).exec();
    });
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
        // The schema and the players as the server makes them.
        server::DatabasePool pool(path);
        server::PlayerStore store(pool);
        for (int i = 0; i < callers; ++i) {
            const auto id = store.createAccount("limit" + std::to_string(i), "x", "l@x.com", 0);
            store.setBalances(*id, 1LL << 50, 0, 0);
            ids.push_back(*id);
        }
    }
    {
        server::SqliteDatabase writer(path);
        server::SqliteDatabase reader(path);
        server::Checkpointer checkpoints(path);
        checkpoints.attach(writer.handle());
        std::mt19937_64 rng(7);
        std::bernoulli_distribution wins(hitRate);
        std::vector<std::int64_t> wonBy;
        std::size_t cycles = 0;
        std::size_t next = 0;  // callers take turns when there are more than a batch holds
        const auto t0 = Clock::now();
        double elapsed = 0;
        while (elapsed < seconds) {
            const std::size_t batch = std::min<std::size_t>(ids.size(), kMaxBatch);
            std::vector<std::int64_t> turn(batch);
            for (std::size_t i = 0; i < batch; ++i) turn[i] = ids[(next + i) % ids.size()];
            next = (next + batch) % ids.size();
            {
                Database::Transaction tx(writer);
                bool first = true;
                for (std::int64_t id : turn) {
                    spin(writer, first, id, wins(rng) ? 500 : 0);
                    first = false;
                }
                tx.commit();
            }
            wonBy.clear();
            for (std::int64_t id : turn)
                if (takeNeedsWrite(reader, id)) wonBy.push_back(id);
            if (!wonBy.empty()) {
                Database::Transaction tx(writer);
                bool first = true;
                for (std::int64_t id : wonBy) {
                    take(writer, first, id);
                    first = false;
                }
                tx.commit();
            }
            cycles += batch;
            elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        checkpoints.detach();
        std::printf("sql limit: %d callers, batch %zu: %.0f spin+take cycles/s (%zu cycles in %.2f s)\n", callers,
                    std::min<std::size_t>(ids.size(), kMaxBatch), cycles / elapsed, cycles, elapsed);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
