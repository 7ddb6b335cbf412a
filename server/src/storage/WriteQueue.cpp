#include "storage/WriteQueue.h"

#include <array>
#include <chrono>
#include <random>

#include "storage/Checkpointer.h"
#include "storage/DatabasePool.h"
#include "storage/SqliteDatabase.h"
#include "storage/WriteTrace.h"

namespace server {

namespace {

// Runs of a batch that keeps losing conflicts before its callers get the error.
constexpr int kConflictRuns = 8;

}  // namespace

WriteQueue::WriteQueue(DatabasePool& pool, std::size_t maxBatch)
    : pool_(pool),
      maxBatch_(maxBatch < 1 ? 1 : maxBatch),
      busy_(pool.writers(), 0),
      runner_(pool.writers()) {
    if (!pool_.postgres()) {
        checkpoints_ = std::make_unique<Checkpointer>(pool.path());
        auto db = pool_.write(0);
        checkpoints_->attach(static_cast<SqliteDatabase&>(*db).handle());
    }
    for (std::size_t i = 0; i < pool_.writers(); ++i) threads_.emplace_back([this, i] { loop(i); });
}

WriteQueue::~WriteQueue() { stop(); }

void WriteQueue::stop() {
    bool inBatch = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (std::size_t i = 0; i < busy_.size(); ++i)
            if (busy_[i] && runner_[i] == std::this_thread::get_id()) inBatch = true;
    }
    wake_.notify_all();
    // Called from an operation of a batch this thread runs: the writers still have that
    // batch's followers to answer; they are joined by a later call (the destructor's).
    if (inBatch) return;
    for (std::thread& t : threads_)
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
}

WriteQueue::Stats WriteQueue::stats() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
}

std::size_t WriteQueue::queued() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

WriteTrace& WriteQueue::startTrace(std::size_t capacity) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!traceOwned_) {
        traceOwned_ = std::make_unique<WriteTrace>(capacity);
        if (checkpoints_) checkpoints_->trace(traceOwned_.get());
        trace_.store(traceOwned_.get(), std::memory_order_release);
    }
    return *traceOwned_;
}

void WriteQueue::submit(Job& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) throw DbError("store is shutting down: change not made");
    queue_.push_back(&job);
    if (queue_.size() == 1) {
        // Nothing ahead of it: with a writer free, this thread runs the batch itself.
        for (std::size_t w = 0; w < busy_.size(); ++w) {
            if (busy_[w]) continue;
            busy_[w] = 1;
            runner_[w] = std::this_thread::get_id();
            std::vector<Job*> batch;
            runNext(w, lock, batch, true);
            break;
        }
    }
    if (lock.owns_lock()) {
        lock.unlock();
        // After the unlock: the woken writer finds the lock free. Several writers: any free one.
        if (busy_.size() > 1) wake_.notify_all();
        else wake_.notify_one();
    }
    std::array<Job*, 2> next;
    {
        // The one answering marks the job done and signals under the job's own lock, so the
        // job (on this caller's stack) outlives its last use of it.
        std::unique_lock<std::mutex> own(job.lock);
        job.finished.wait(own, [&] { return job.done; });
        next = job.next;
    }
    // Pass the answer on; those two are still waiting, so they are alive.
    for (Job* other : next)
        if (other) answer(*other);
    if (job.error) std::rethrow_exception(job.error);
}

void WriteQueue::loop(std::size_t writer) {
    std::vector<Job*> batch;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return (!queue_.empty() && !busy_[writer]) || (stopping_ && queue_.empty()); });
        if (queue_.empty()) return;  // stopping, and everything queued has been answered
        busy_[writer] = 1;
        runner_[writer] = std::this_thread::get_id();
        runNext(writer, lock, batch, false);
    }
}

void WriteQueue::runNext(std::size_t writer, std::unique_lock<std::mutex>& lock, std::vector<Job*>& batch, bool inlined) {
    const std::size_t n = std::min(queue_.size(), maxBatch_);
    batch.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    const std::size_t left = queue_.size();
    lock.unlock();
    std::uint64_t retried = 0;
    std::int64_t commitNs = 0;
    const auto t0 = std::chrono::steady_clock::now();
    runBatch(writer, batch, retried, commitNs);
    const auto t1 = std::chrono::steady_clock::now();
    const auto busy = t1 - t0;
    if (WriteTrace* trace = trace_.load(std::memory_order_acquire)) {
        WriteTrace::Event e;
        e.kind = inlined ? WriteTrace::Kind::INLINE_BATCH : WriteTrace::Kind::BATCH;
        e.startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
        e.endNs = std::chrono::duration_cast<std::chrono::nanoseconds>(t1.time_since_epoch()).count();
        e.commitNs = commitNs;
        e.count = static_cast<std::int32_t>(batch.size());
        // This writer is still marked busy: no other batch has moved the log since.
        e.frames = checkpoints_ ? checkpoints_->lastFrames() : 0;
        e.queued = static_cast<std::int32_t>(left);
        trace->add(e);
    }
    // Who wakes whom: the runner wakes the first kDirect callers itself, and caller i passes
    // the answer on to callers kDirect+2i and kDirect+2i+1.
    for (std::size_t i = 0; i < batch.size(); ++i)
        for (std::size_t k = 0; k < 2; ++k) {
            const std::size_t child = kDirect + 2 * i + k;
            batch[i]->next[k] = child < batch.size() ? batch[child] : nullptr;
        }
    lock.lock();
    stats_.busyMicros += static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(busy).count());
    ++stats_.batches;
    stats_.operations += batch.size();
    stats_.retried += retried;
    for (Job* job : batch)
        if (job->error) ++stats_.failed;
    busy_[writer] = 0;
    const bool more = !queue_.empty();
    lock.unlock();
    // Queued while a caller ran the batch: the writer threads take the rest.
    if (inlined && more) wake_.notify_all();
    // The first kDirect callers; the rest of a bigger batch hear from them (see answer()).
    for (std::size_t i = 0; i < kDirect && i < batch.size(); ++i) answer(*batch[i]);
    // A log past its bound, its bulk copied back: the last frames go back now, between two
    // batches and after this one's answers, so the next batch starts the log over.
    if (checkpoints_ && checkpoints_->catchUpReady()) {
        auto noBatchMeanwhile = pool_.write(writer);  // a caller's inline batch waits for it
        betweenTransactions();
    }
}

void WriteQueue::betweenTransactions() {
    if (checkpoints_ && checkpoints_->catchUpReady()) checkpoints_->catchUp();
}

void WriteQueue::answer(Job& job) {
    std::lock_guard<std::mutex> own(job.lock);
    job.done = true;
    job.finished.notify_one();
}

bool WriteQueue::runTogether(std::size_t writer, const std::vector<Job*>& batch, bool lastTry) {
    bool conflict = false;
    try {
        auto db = pool_.write(writer);
        Database::Transaction tx(*db);
        bool first = true;
        for (Job* job : batch) {
            job->error = nullptr;
            // Cached statements; on PostgreSQL they travel with the operation's first read.
            if (!first) db->prepare("RELEASE op").exec();
            db->prepare("SAVEPOINT op").exec();
            first = false;
            try {
                job->fn(job->ctx, *db);
                // Its writes still on their way are answered now: an error among them is its own.
                db->flush();
            } catch (const DbError& e) {
                job->error = std::current_exception();
                conflict = e.retryable() && !lastTry;
                if (conflict) break;
            } catch (...) {
                job->error = std::current_exception();
            }
            if (job->error) {
                // Some errors (disk full, I/O, a lost connection) end the whole transaction;
                // the neighbours' changes are gone then, and the batch fails as one.
                if (!db->inTransaction()) std::rethrow_exception(job->error);
                db->execScript("ROLLBACK TO op");
            }
            if (!db->inTransaction()) throw DbError("an operation ended the batch's transaction");
        }
        if (conflict) return false;  // rolled back as `tx` ends
        tx.commit();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        for (Job* job : batch)
            if (!job->error) job->error = error;
    }
    return true;
}

WriteQueue::Outcome WriteQueue::runPlain(std::size_t writer, const std::vector<Job*>& batch, std::int64_t& commitNs) {
    auto db = pool_.write(writer);
    Database::Transaction tx(*db);
    try {
        for (Job* job : batch) {
            job->error = nullptr;
            job->fn(job->ctx, *db);
        }
    } catch (const DbError& e) {
        // Nothing is committed before COMMIT goes out: the batch may run again.
        return e.retryable() ? Outcome::Conflict : Outcome::Again;
    } catch (...) {
        return Outcome::Again;
    }
    try {
        const bool timed = trace_.load(std::memory_order_relaxed) != nullptr;
        const std::int64_t c0 = timed ? WriteTrace::now() : 0;
        tx.commit();
        if (timed) commitNs = WriteTrace::now() - c0;
    } catch (const DbError& e) {
        // An operation's write that failed on its way skips the COMMIT queued behind it, and
        // the transaction is still open: nothing stored, the batch may run again.
        if (db->inTransaction()) return e.retryable() ? Outcome::Conflict : Outcome::Again;
        const std::exception_ptr error = std::current_exception();
        for (Job* job : batch) job->error = error;
    }
    return Outcome::Done;
}

void WriteQueue::runBatch(std::size_t writer, const std::vector<Job*>& batch, std::uint64_t& retried,
                          std::int64_t& commitNs) {
    // The batch first runs without a savepoint per operation: on PostgreSQL without waiting
    // for each operation's writes, so its statements travel together; on SQLite without the
    // copies of the touched pages that each savepoint keeps. Should any operation fail, it
    // runs again below with a savepoint each, so the error stays that operation's.
    Outcome first = Outcome::Again;
    try {
        first = runPlain(writer, batch, commitNs);
    } catch (...) {
        // No connection to run it on: the guarded run below reports the error.
    }
    if (first == Outcome::Done) return;
    if (first == Outcome::Again && runTogether(writer, batch, false)) return;
    // A deadlock or a long lock wait against another connection (another process's batch, or
    // another writer's): the batch let go of its locks. Each operation then runs in a
    // transaction of its own, which takes its rows in the one order every operation uses.
    std::minstd_rand jitter(static_cast<unsigned>(writer * 7919 + batch.size()));
    for (Job* job : batch) {
        const std::vector<Job*> one{job};
        for (int run = 1;; ++run) {
            ++retried;
            std::this_thread::sleep_for(std::chrono::microseconds(jitter() % (500 * run)));
            if (runTogether(writer, one, run >= kConflictRuns)) break;
        }
    }
}

}  // namespace server
