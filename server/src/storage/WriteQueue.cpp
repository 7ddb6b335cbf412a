#include "storage/WriteQueue.h"

#include <chrono>
#include <random>

#include "storage/Checkpointer.h"
#include "storage/DatabasePool.h"
#include "storage/SqliteDatabase.h"

namespace server {

namespace {

// Runs of a batch that keeps losing conflicts before its callers get the error.
constexpr int kConflictRuns = 8;

}  // namespace

WriteQueue::WriteQueue(DatabasePool& pool, std::size_t maxBatch) : pool_(pool), maxBatch_(maxBatch < 1 ? 1 : maxBatch) {
    if (!pool_.postgres()) checkpoints_ = std::make_unique<Checkpointer>(pool.path());
    for (std::size_t i = 0; i < pool_.writers(); ++i) threads_.emplace_back([this, i] { loop(i); });
}

WriteQueue::~WriteQueue() { stop(); }

void WriteQueue::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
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

void WriteQueue::submit(Job& job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) throw DbError("store is shutting down: change not made");
        queue_.push_back(&job);
    }
    wake_.notify_one();  // after the unlock: the woken writer finds the lock free
    {
        // The writer marks the job done and signals under the job's own lock, so the job
        // (on this caller's stack) outlives the writer's last use of it.
        std::unique_lock<std::mutex> lock(job.lock);
        job.finished.wait(lock, [&] { return job.done; });
    }
    if (job.error) std::rethrow_exception(job.error);
}

void WriteQueue::loop(std::size_t writer) {
    if (checkpoints_) {
        auto db = pool_.write(writer);
        checkpoints_->attach(static_cast<SqliteDatabase&>(*db).handle());
    }
    std::vector<Job*> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            if (queue_.empty()) return;  // stopping, and everything queued has been answered
            const std::size_t n = std::min(queue_.size(), maxBatch_);
            batch.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        }
        std::uint64_t retried = 0;
        runBatch(writer, batch, retried);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++stats_.batches;
            stats_.operations += batch.size();
            stats_.retried += retried;
            for (Job* job : batch)
                if (job->error) ++stats_.failed;
        }
        for (Job* job : batch) {
            std::lock_guard<std::mutex> lock(job->lock);
            job->done = true;
            job->finished.notify_one();
        }
    }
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

void WriteQueue::runBatch(std::size_t writer, const std::vector<Job*>& batch, std::uint64_t& retried) {
    if (runTogether(writer, batch, false)) return;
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
