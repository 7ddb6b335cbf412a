#include "storage/DatabasePool.h"

#include "storage/TimingTrace.h"

namespace server {

DatabasePool::DatabasePool(std::string location, std::size_t capacity, std::size_t writers)
    : location_(std::move(location)),
      backend_(Database::isPostgresLocation(location_) ? Database::Backend::PostgreSQL : Database::Backend::SQLite),
      capacity_(capacity < 1 ? 1 : capacity) {
    // Opening the first connection creates and migrates the schema before anyone else runs.
    idle_.push_back(Database::open(location_, &writeLock_));
    open_ = 1;
    // SQLite: one writer, opened without the lock (its lease holds the lock).
    const std::size_t n = postgres() ? std::max<std::size_t>(writers, 1) : 1;
    for (std::size_t i = 0; i < n; ++i) {
        auto w = std::make_unique<Writer>();
        w->db = Database::open(location_);
        // A batch that waits this long for a row is in a deadlock with another process's
        // batch (or close to one): it rolls back and runs again (see WriteQueue).
        if (postgres()) {
            w->db->setSession("SET lock_timeout = '100ms'");
            // BEGIN, the savepoints and the writes go out without waiting (see Database).
            w->db->pipelineWrites(true);
        }
        writers_.push_back(std::move(w));
    }
}

DatabasePool::~DatabasePool() = default;

std::unique_ptr<Database> DatabasePool::openOwn() { return Database::open(location_); }

DatabasePool::WriteLease DatabasePool::write(std::size_t writer) {
    Writer& w = *writers_.at(writer);
    // SQLite's writer shares the file's write lock with the pooled connections' transactions.
    return WriteLease(postgres() ? w.lock : writeLock_, *w.db);
}

DatabasePool::Lease DatabasePool::lease() {
    if (trace_) {
        // A wait for a free connection, or for a new one to open, shows in the trace.
        const std::int64_t asked = TimingTrace::now();
        Lease got = take();
        if (const std::int64_t now = TimingTrace::now(); now - asked >= 20) trace_->lease(asked, now);
        return got;
    }
    return take();
}

DatabasePool::Lease DatabasePool::take() {
    std::unique_lock<std::mutex> lock(mutex_);
    returned_.wait(lock, [this] { return !idle_.empty() || open_ < capacity_; });
    if (!idle_.empty()) {
        auto db = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(db));
    }
    ++open_;
    lock.unlock();
    try {
        return Lease(*this, Database::open(location_, &writeLock_));
    } catch (...) {
        std::lock_guard<std::mutex> again(mutex_);
        --open_;
        returned_.notify_one();
        throw;
    }
}

void DatabasePool::giveBack(std::unique_ptr<Database> db) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(std::move(db));
    }
    returned_.notify_one();
}

}  // namespace server
