#pragma once
// Group commit for the writer connections. Each writer thread owns one connection and
// drains a shared queue of operations: everything queued while its previous batch ran goes
// into ONE transaction, each operation inside its own savepoint, and the batch commits once.
// A caller blocks until the commit that holds its change is done, so no answer reports an
// unstored change. SQLite has one writer; PostgreSQL may have several (row locks keep
// their batches apart), and their statements that return nothing, the savepoints and BEGIN
// go out without waiting, answered with the next read (or at the end of the operation).
// A batch first runs with no savepoints (and, on PostgreSQL, nothing waited for until
// COMMIT); only when one of its operations fails does it run again in the savepoint form.
//
// An operation that throws rolls back to its savepoint alone and its caller gets the
// exception; its neighbours commit. When an operation loses a deadlock or waits too long
// for a row another connection (another process's batch) holds, the whole batch rolls back
// and its operations run again one transaction each, so an operation may run more than once: it must change nothing but the
// database and its result. A failed commit (or a transaction the database ended on its own) fails every
// operation of the batch. Operations must not queue further operations.
// SQLite's log checkpoints run on a thread of their own (Checkpointer), not in a commit.
// A caller that finds nothing queued and a writer free runs the batch itself, on that
// writer's connection: a lone request does not wait for the writer thread to wake and for
// its own thread to be woken back.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace server {

class Checkpointer;
class Database;
class DatabasePool;
class WriteTrace;

class WriteQueue {
public:
    // `maxBatch` bounds how many operations share one transaction (and so the wait of the last).
    explicit WriteQueue(DatabasePool& pool, std::size_t maxBatch = 256);
    ~WriteQueue();
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    // Runs `op(Database&)` on the writer connection in the next batch and returns its result
    // once committed. Rethrows what `op` threw, or the batch's commit error. After stop(),
    // throws DbError without running `op`.
    template <class F>
    auto run(F&& op) -> std::invoke_result_t<F&, Database&> {
        using R = std::invoke_result_t<F&, Database&>;
        if constexpr (std::is_void_v<R>) {
            Job job(&call<F>, erase(op));
            submit(job);
        } else {
            std::optional<R> result;
            auto body = [&](Database& db) { result.emplace(op(db)); };
            Job job(&call<decltype(body)>, erase(body));
            submit(job);
            return std::move(*result);
        }
    }

    // Refuses new operations, runs every one already queued, and ends the thread. Idempotent.
    void stop();

    struct Stats {
        std::uint64_t batches = 0;
        std::uint64_t operations = 0;
        std::uint64_t failed = 0;   // operations that reported an error to their caller
        std::uint64_t retried = 0;  // batches run again after a conflict with another connection
        std::uint64_t busyMicros = 0;  // time spent running batches, all writers together
    };
    Stats stats();
    // Operations waiting for a batch to start (not those of the batch running now).
    std::size_t queued();
    // What the queue does between two batches, for a caller that makes transactions of its
    // own on the writer connection (holding its DatabasePool::write lease, after a commit):
    // SQLite's log, past its bound, is copied back to its end so the next one starts it over.
    void betweenTransactions();
    // Starts recording each batch and checkpoint (see WriteTrace); the record lives as long
    // as the queue. Off until called, and then it stays on. Returns the record.
    WriteTrace& startTrace(std::size_t capacity = 1 << 20);

private:
    static constexpr std::size_t kDirect = 32;
    struct Job {
        Job(void (*f)(void*, Database&), void* c) : fn(f), ctx(c) {}
        void (*fn)(void*, Database&);
        void* ctx;
        std::exception_ptr error;
        // Each caller sleeps on its own job, woken once its batch has committed and the
        // queue's lock is free again: no woken caller queues behind the others on that lock.
        std::mutex lock;
        bool done = false;
        std::condition_variable finished;
        // The runner wakes the first kDirect callers of its batch itself: a caller woken by
        // another waits for that one to get a core first (the workers do not preempt), which
        // shows in the tail. Past kDirect the answers spread as a tree (each woken caller
        // wakes two more), so a big batch does not hold the writer long from its next one.
        std::array<Job*, 2> next{};
    };
    // Marks `job` answered and wakes its caller (its links to pass it on are set already).
    static void answer(Job& job);

    template <class F>
    static void* erase(F& op) {
        return const_cast<void*>(static_cast<const void*>(std::addressof(op)));
    }
    template <class F>
    static void call(void* ctx, Database& db) {
        (*static_cast<std::remove_reference_t<F>*>(ctx))(db);
    }

    // Queues the job, waits for its batch, rethrows its error.
    void submit(Job& job);
    void loop(std::size_t writer);
    // Runs the next batch on `writer`, which the caller marked busy; `lock` holds the queue's
    // lock and is released while the batch runs. Frees the writer, then answers the batch.
    void runNext(std::size_t writer, std::unique_lock<std::mutex>& lock, std::vector<Job*>& batch, bool inlined);
    // `commitNs`: time in the COMMIT that stored it, measured when a trace records.
    void runBatch(std::size_t writer, const std::vector<Job*>& batch, std::uint64_t& retried, std::int64_t& commitNs);
    // One transaction for `batch` without savepoints. Done: committed, or the commit failed
    // (every operation holds its error). Conflict: a deadlock or lock time-out, rolled back.
    // Again: an operation failed and everything was rolled back.
    enum class Outcome { Done, Conflict, Again };
    Outcome runPlain(std::size_t writer, const std::vector<Job*>& batch, std::int64_t& commitNs);
    // One transaction for `batch`; false (everything rolled back, no error set) after a
    // conflict with another connection, unless `lastTry`.
    bool runTogether(std::size_t writer, const std::vector<Job*>& batch, bool lastTry);

    DatabasePool& pool_;
    const std::size_t maxBatch_;
    std::unique_ptr<WriteTrace> traceOwned_;  // before the checkpointer, which records into it
    std::atomic<WriteTrace*> trace_{nullptr};
    std::unique_ptr<Checkpointer> checkpoints_;  // SQLite: keeps the log's flushes off the writer
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job*> queue_;
    std::vector<char> busy_;                 // per writer: a batch is running on it
    std::vector<std::thread::id> runner_;    // per writer: the thread running that batch
    bool stopping_ = false;
    Stats stats_;
    std::vector<std::thread> threads_;
};

}  // namespace server
