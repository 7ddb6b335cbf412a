// The group-committed write path: exact balances under concurrency, savepoint isolation of a
// failing operation inside a batch, a batch whose transaction vanished fails as a whole,
// shutdown with operations queued, and cycles left open by a stopped run; on each backend.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ServerHarness.h"
#include "StoreBackends.h"
#include "storage/Database.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"

namespace {

using server::Database;
using server::DatabasePool;
using server::DbError;
using server::PlayerStore;
using server::Statement;
using server::WriteQueue;

using testing_server::Backend;

struct StoreFixture {
    explicit StoreFixture(Backend b) : where(b) {}
    testing_server::StoreLocation where;
    DatabasePool pool{where.location(), 8};
    // Every operation queued goes into one batch, as the batch counts below expect.
    PlayerStore store{pool, 0, PlayerStore::kPollCountsMaxAgeMs, 256};

    std::int64_t player(const std::string& name, std::int64_t spin, std::int64_t gift) {
        auto id = store.createAccount(name, "h", name + "@x.com", 0);
        EXPECT_TRUE(id);
        store.setBalances(*id, spin, 0, gift);
        return *id;
    }
};

void addGift(Database& db, std::int64_t id, std::int64_t amount) {
    db.prepare("UPDATE players SET gift = gift + ? WHERE id=?").bind(1, amount).bind(2, id).exec();
}

// Operations that write to `id` first and then fail: a rule's exception, and a constraint error
// (`other` takes the sign-in id `takenAccount`, already in use). Their writes must vanish.
std::vector<std::function<void(Database&)>> failingWrites(std::int64_t id, std::int64_t other,
                                                          const std::string& takenAccount) {
    return {
        [id](Database& db) {
            addGift(db, id, 1000);
            throw std::runtime_error("rule refused");
        },
        [id, other, takenAccount](Database& db) {
            addGift(db, id, 1000);
            db.prepare("UPDATE players SET account=? WHERE id=?").bind(1, takenAccount).bind(2, other).exec();
        },
    };
}

// Polls (bounded) until `n` operations wait behind the one that holds the writer.
bool waitQueued(WriteQueue& q, std::size_t n) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (q.queued() < n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Holds the writer thread inside one operation until release(), so the operations queued
// meanwhile all land in the next batch.
struct WriterGate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    std::thread holder;
    // `inside` runs on the writer thread once the gate holds it.
    bool close(WriteQueue& q, std::function<void()> inside = {}) {
        holder = std::thread([&q, this, inside] {
            q.run([&](Database&) {
                entered = true;
                if (inside) inside();
                while (!open.load()) std::this_thread::yield();
            });
        });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!entered.load())
            if (std::chrono::steady_clock::now() > deadline) return false;
        return true;
    }
    void release() {
        open = true;
        holder.join();
    }
};

class StoreWrites : public testing_server::StoreBackendTest {};
INSTANTIATE_TEST_SUITE_P(Backends, StoreWrites, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         testing_server::backendName);

// PostgreSQL's writers send their writes without waiting for each answer.
class PipelinedWrites : public testing_server::StoreBackendTest {};
INSTANTIATE_TEST_SUITE_P(Backends, PipelinedWrites, testing::Values(Backend::PostgreSQL), testing_server::backendName);

TEST_P(StoreWrites, ManyThreadsOnFewPlayersKeepExactBalances) {
    // Spins and takes through the writer's batches, G-Coin conversions through a pooled
    // connection's own transaction: every change of both paths must be counted once.
    StoreFixture f(GetParam());
    constexpr int kPlayers = 3, kThreads = 12, kRounds = 150;
    std::vector<std::int64_t> ids;
    for (int p = 0; p < kPlayers; ++p) ids.push_back(f.player("p" + std::to_string(p), kThreads / kPlayers * kRounds, 0));
    std::vector<std::atomic<std::int64_t>> won(kPlayers), converted(kPlayers);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const int p = t % kPlayers;
            for (int i = 0; i < kRounds; ++i) {
                const std::int64_t win = (t * 7 + i) % 5;  // zero now and then
                auto left = f.store.spin(ids[p], 1, win, false);
                ASSERT_TRUE(left);
                won[p] += win;
                if (i % 3 == 0) f.store.take(ids[p]);
                if (i % 4 == 0 && f.store.giftToCredit(ids[p], 1)) ++converted[p];
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int p = 0; p < kPlayers; ++p) {
        f.store.settle(ids[p]);
        auto pl = f.store.get(ids[p]);
        ASSERT_TRUE(pl);
        EXPECT_EQ(pl->spin, 0) << "player " << p;
        EXPECT_EQ(pl->gift, won[p].load() - converted[p].load()) << "player " << p;
        EXPECT_EQ(pl->medal, converted[p].load()) << "player " << p;
        EXPECT_EQ(f.store.pending(ids[p]).win, 0);
    }
    // A spin short of credits changes nothing, and the store is still usable after it.
    EXPECT_FALSE(f.store.spin(ids[0], 1, 9, false));
    EXPECT_EQ(f.store.get(ids[0])->spin, 0);
    EXPECT_EQ(f.store.writes().stats().failed, 0u);
}

TEST_P(StoreWrites, AFailingOperationRollsBackAloneAndItsNeighboursCommit) {
    StoreFixture f(GetParam());
    const std::int64_t id = f.player("solo", 0, 0);
    const std::int64_t other = f.player("other", 0, 0);
    WriteQueue& q = f.store.writes();
    // Each failure's write must vanish, its neighbours' stay.
    const auto failures = failingWrites(id, other, "solo");
    const auto before = q.stats();
    WriterGate gate;
    ASSERT_TRUE(gate.close(q));
    constexpr int kGood = 6;
    std::atomic<int> ok{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < kGood; ++i)
        callers.emplace_back([&] {
            q.run([&](Database& db) { addGift(db, id, 1); });
            ++ok;
        });
    std::vector<std::string> errors(failures.size());
    std::vector<char> constraint(failures.size(), 0);
    for (std::size_t i = 0; i < failures.size(); ++i)
        callers.emplace_back([&, i] {
            try {
                q.run(failures[i]);
            } catch (const DbError& e) {
                errors[i] = e.what();
                constraint[i] = e.constraint();
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    ASSERT_TRUE(waitQueued(q, kGood + failures.size()));
    gate.release();
    for (auto& c : callers) c.join();

    EXPECT_EQ(ok.load(), kGood);
    EXPECT_EQ(errors[0], "rule refused");
    EXPECT_TRUE(constraint[1]) << errors[1];
    EXPECT_EQ(f.store.get(id)->gift, kGood);
    EXPECT_EQ(f.store.get(other)->account, "other");
    const auto after = q.stats();
    EXPECT_EQ(after.batches - before.batches, 2u);  // the gate's, then all the others at once
    EXPECT_EQ(after.failed - before.failed, failures.size());
}

TEST_P(StoreWrites, AFailingOperationAloneLeavesNoTraceAndTheWriterGoesOn) {
    // A request with nothing queued beside it runs its batch on its own thread; what it wrote
    // before failing must vanish all the same.
    StoreFixture f(GetParam());
    const std::int64_t id = f.player("alone", 0, 0);
    const std::int64_t other = f.player("beside", 0, 0);
    WriteQueue& q = f.store.writes();
    const auto failures = failingWrites(id, other, "alone");
    for (std::size_t i = 0; i < failures.size(); ++i) {
        const auto before = q.stats();
        EXPECT_ANY_THROW(q.run(failures[i])) << i;
        EXPECT_EQ(f.store.get(id)->gift, 0) << i;
        EXPECT_EQ(q.stats().failed - before.failed, 1u) << i;
        q.run([&](Database& db) { addGift(db, id, 1); });
        EXPECT_EQ(f.store.get(id)->gift, 1) << i;
        q.run([&](Database& db) { addGift(db, id, -1); });
    }
    EXPECT_EQ(f.store.get(other)->account, "beside");
}

TEST_P(StoreWrites, EveryCallerOfABigBatchGetsItsOwnAnswer) {
    // The answers of a batch pass from caller to caller: each must get its own result, and
    // none may be left waiting.
    StoreFixture f(GetParam());
    const std::int64_t id = f.player("many", 0, 0);
    WriteQueue& q = f.store.writes();
    const auto before = q.stats();
    WriterGate gate;
    ASSERT_TRUE(gate.close(q));
    constexpr int kCallers = 41;
    std::vector<std::int64_t> got(kCallers, -1);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&, i] {
            got[static_cast<std::size_t>(i)] = q.run([&, i](Database& db) {
                addGift(db, id, 1);
                return std::int64_t{i};
            });
        });
    ASSERT_TRUE(waitQueued(q, kCallers));
    gate.release();
    for (auto& c : callers) c.join();
    for (int i = 0; i < kCallers; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(f.store.get(id)->gift, kCallers);
    EXPECT_EQ(q.stats().batches - before.batches, 2u);  // the gate's, then all the others at once
}

TEST_P(StoreWrites, ABatchWhoseTransactionEndedFailsEveryCaller) {
    // SQLite rolls a whole transaction back on some errors (disk full, I/O); the changes of
    // operations that already ran are gone then, and none of them may be reported as done.
    StoreFixture f(GetParam());
    const std::int64_t id = f.player("lost", 0, 5);
    WriteQueue& q = f.store.writes();
    WriterGate gate;
    ASSERT_TRUE(gate.close(q));
    std::atomic<int> failed{0}, succeeded{0};
    std::vector<std::thread> callers;
    auto call = [&](std::function<void(Database&)> op) {
        callers.emplace_back([&, op] {
            try {
                q.run(op);
                ++succeeded;
            } catch (const std::exception&) {
                ++failed;
            }
        });
    };
    call([&](Database& db) { addGift(db, id, 1); });
    ASSERT_TRUE(waitQueued(q, 1));
    call([&](Database& db) {
        db.execScript("ROLLBACK");
        throw DbError("sqlite step: database or disk is full");
    });
    ASSERT_TRUE(waitQueued(q, 2));
    call([&](Database& db) { addGift(db, id, 1); });
    ASSERT_TRUE(waitQueued(q, 3));
    gate.release();
    for (auto& c : callers) c.join();
    EXPECT_EQ(succeeded.load(), 0);
    EXPECT_EQ(failed.load(), 3);
    EXPECT_EQ(f.store.get(id)->gift, 5);
    // The writer goes on with the next batch.
    q.run([&](Database& db) { addGift(db, id, 2); });
    EXPECT_EQ(f.store.get(id)->gift, 7);
}

TEST_P(StoreWrites, StopAnswersEverythingQueuedThenRefuses) {
    StoreFixture f(GetParam());
    const std::int64_t id = f.player("s", 0, 0);
    WriteQueue& q = f.store.writes();
    constexpr int kQueued = 10;
    std::atomic<int> answered{0};
    std::atomic<bool> queuedAll{false};
    // The operation holding the writer waits until the others are queued, then stops the
    // queue: they are queued already, so each must still be run and answered.
    WriterGate gate;
    ASSERT_TRUE(gate.close(q, [&] {
        while (!queuedAll.load()) std::this_thread::yield();
        q.stop();
    }));
    std::vector<std::thread> callers;
    for (int i = 0; i < kQueued; ++i)
        callers.emplace_back([&] {
            q.run([&](Database& db) { addGift(db, id, 1); });
            ++answered;
        });
    ASSERT_TRUE(waitQueued(q, kQueued));
    queuedAll = true;
    gate.release();
    for (auto& c : callers) c.join();
    EXPECT_EQ(answered.load(), kQueued);
    EXPECT_EQ(f.store.get(id)->gift, kQueued);
    // Refused, and refused before it runs: nothing changes.
    EXPECT_THROW(f.store.spin(id, 0, 5, false), DbError);
    EXPECT_THROW(q.run([&](Database& db) { addGift(db, id, 100); }), DbError);
    EXPECT_EQ(f.store.get(id)->gift, kQueued);
}

TEST_P(StoreWrites, CyclesLeftOpenByAStoppedRunAreSettledAtStartUp) {
    testing_server::StoreLocation where(GetParam());
    auto cfg = where.config();
    std::int64_t id = 0;
    {
        testing_server::Harness h(cfg);
        auto [pid, key] = h.signUp("ivy");
        id = pid;
        h.srv().store().setBalances(id, 10, 500, 0);
        ASSERT_TRUE(h.srv().store().spin(id, 1, 40, false));          // untaken win
        ASSERT_TRUE(h.srv().store().startDrop(id, 100, 2, 7, 3));     // drop without its finish
    }
    testing_server::Harness h2(cfg);
    auto p = h2.srv().store().get(id);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->gift, 40 + 7);
    EXPECT_EQ(p->spin, 9 + 3);
    EXPECT_EQ(p->medal, 400);
    EXPECT_TRUE(h2.srv().store().unsettledPlayers().empty());
}

TEST_P(PipelinedWrites, AFailureAmongPipelinedWritesLeavesNoTraceAndTheConnectionGoesOn) {
    StoreFixture f(GetParam());
    const std::int64_t id = f.player("solo", 0, 0);
    const std::int64_t other = f.player("other", 0, 0);
    WriteQueue& q = f.store.writes();
    struct Case {
        const char* what;
        std::function<void(Database&)> op;
        bool constraint;
    };
    const std::vector<Case> cases = {
        {"a rule refuses after writing",
         [&](Database& db) {
             addGift(db, id, 1000);
             throw std::runtime_error("rule refused");
         },
         false},
        {"an unanswered write breaks a rule; the end of the operation reports it",
         [&](Database& db) {
             addGift(db, id, 1000);
             db.prepare("UPDATE players SET account='solo' WHERE id=?").bind(1, other).exec();
         },
         true},
        {"a read after the failed write reports it",
         [&](Database& db) {
             db.prepare("UPDATE players SET account='solo' WHERE id=?").bind(1, other).exec();
             addGift(db, id, 1000);
             Statement& s = db.prepare("SELECT gift FROM players WHERE id=?");
             s.bind(1, id);
             s.step();
         },
         true},
        {"changes() of the failed write reports it",
         [&](Database& db) {
             db.prepare("UPDATE players SET account='solo' WHERE id=?").bind(1, other).exec();
             EXPECT_EQ(db.changes(), 1);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            q.run(c.op);
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.constraint(), c.constraint) << e.what();
        } catch (const std::exception& e) {
            EXPECT_FALSE(c.constraint) << e.what();
        }
        EXPECT_EQ(f.store.get(id)->gift, 0);
        EXPECT_EQ(f.store.get(other)->account, "other");
    }
    // Writes sent ahead are counted before the next read, and the same connection goes on.
    const int changed = q.run([&](Database& db) {
        addGift(db, id, 2);
        db.prepare("UPDATE players SET gift = gift + 1 WHERE id IN (?, ?)").bind(1, id).bind(2, other).exec();
        const int n = db.changes();
        addGift(db, id, 4);
        return n;
    });
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(f.store.get(id)->gift, 7);
    EXPECT_EQ(f.store.get(other)->gift, 1);
    EXPECT_EQ(q.stats().failed, cases.size());
}

TEST_P(PipelinedWrites, AnEndedProcessesCycleThatAnotherConnectionHoldsIsLeftForTheNextRound) {
    // Two live processes settling the cycles of a third that ended: the second one to reach a
    // player skips it at once instead of holding its whole batch behind the first one's lock.
    StoreFixture f(GetParam());
    const std::int64_t id = f.player("orphan", 0, 0);
    auto other = f.pool.openOwn();
    other->prepare("INSERT INTO pending(player_id, win, owner) VALUES (?, 500, 'ended')").bind(1, id).exec();
    {
        Database::Transaction tx(*other);
        Statement& hold = other->prepare("SELECT win FROM pending WHERE player_id=? FOR UPDATE");
        hold.bind(1, id);
        ASSERT_TRUE(hold.step());
        hold.reset();
        EXPECT_FALSE(f.store.settleIfOwnedBy(id, "ended"));
        EXPECT_EQ(f.store.writes().stats().retried, 0u) << "the batch waited for the row";
        EXPECT_EQ(f.store.get(id)->gift, 0);
    }  // the other connection lets go without a change
    EXPECT_TRUE(f.store.settleIfOwnedBy(id, "ended"));
    EXPECT_EQ(f.store.get(id)->gift, 500);
    EXPECT_EQ(f.store.pending(id).win, 0);
    // Settled and taken over: another process's later round leaves it alone.
    EXPECT_FALSE(f.store.settleIfOwnedBy(id, "ended"));
}

TEST_P(PipelinedWrites, AConnectionLostWithWritesUnansweredFailsTheOperationOnly) {
    StoreFixture f(GetParam());
    const std::int64_t id = f.player("cut", 0, 0);
    WriteQueue& q = f.store.writes();
    auto killer = f.pool.openOwn();
    EXPECT_THROW(q.run([&](Database& db) {
        Statement& s = db.prepare("SELECT pg_backend_pid()");
        ASSERT_TRUE(s.step());
        const std::int64_t pid = s.columnInt(0);
        s.reset();
        killer->prepare("SELECT pg_terminate_backend(?)").bind(1, pid).exec();
        addGift(db, id, 50);
    }),
                 DbError);
    EXPECT_EQ(f.store.get(id)->gift, 0);
    // The pool's connections come back on their own: every later write is made.
    for (int i = 0; i < 10; ++i) q.run([&](Database& db) { addGift(db, id, 1); });
    EXPECT_EQ(f.store.get(id)->gift, 10);
    // With the writer's session settings: a lock held elsewhere still ends its wait soon.
    const std::string timeout = q.run([&](Database& db) {
        Statement& s = db.prepare("SELECT current_setting('lock_timeout')");
        const std::string v = s.step() ? s.columnText(0) : std::string();
        s.reset();
        return v;
    });
    EXPECT_EQ(timeout, "100ms");
}

}  // namespace

TEST_P(StoreWrites, NewPlayersStartInTheFirstSceneByDay) {
    StoreFixture f(GetParam());
    const std::int64_t id = f.player("scene", 0, 0);
    auto p = f.store.get(id);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->background, 1);  // 0 would be "not in use": the machine would keep its default look
    EXPECT_EQ(p->dayNight, 1);
}
