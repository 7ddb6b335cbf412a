#include "storage/WriteQueue.h"

#include <sqlite3.h>

#include "storage/Checkpointer.h"
#include "storage/DatabasePool.h"

namespace server {

WriteQueue::WriteQueue(DatabasePool& pool, std::size_t maxBatch)
    : pool_(pool),
      maxBatch_(maxBatch < 1 ? 1 : maxBatch),
      checkpoints_(std::make_unique<Checkpointer>(pool.path())),
      thread_([this] { loop(); }) {}

WriteQueue::~WriteQueue() { stop(); }

void WriteQueue::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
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
    bool first;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) throw DbError("store is shutting down: change not made");
        queue_.push_back(&job);
        first = queue_.size() == 1;
    }
    if (first) wake_.notify_one();
    {
        // The writer marks the job done and signals under the job's own lock, so the job
        // (on this caller's stack) outlives the writer's last use of it.
        std::unique_lock<std::mutex> lock(job.lock);
        job.finished.wait(lock, [&] { return job.done; });
    }
    if (job.error) std::rethrow_exception(job.error);
}

void WriteQueue::loop() {
    {
        auto db = pool_.write();
        checkpoints_->attach(db->handle());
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
        runBatch(batch);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++stats_.batches;
            stats_.operations += batch.size();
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

void WriteQueue::runBatch(const std::vector<Job*>& batch) {
    try {
        auto db = pool_.write();
        Database::Transaction tx(*db);
        for (Job* job : batch) {
            db->prepare("SAVEPOINT op").exec();
            try {
                job->fn(job->ctx, *db);
                db->prepare("RELEASE op").exec();
            } catch (...) {
                job->error = std::current_exception();
                // Some errors (disk full, I/O) make SQLite roll the whole transaction back;
                // the neighbours' changes are gone then, and the batch fails as one.
                if (sqlite3_get_autocommit(db->handle())) throw;
                db->prepare("ROLLBACK TO op").exec();
                db->prepare("RELEASE op").exec();
            }
            if (sqlite3_get_autocommit(db->handle())) throw DbError("an operation ended the batch's transaction");
        }
        tx.commit();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        for (Job* job : batch)
            if (!job->error) job->error = error;
    }
}

}  // namespace server
