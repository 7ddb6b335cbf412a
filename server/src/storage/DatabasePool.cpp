#include "storage/DatabasePool.h"

namespace server {

DatabasePool::DatabasePool(std::string path, std::size_t capacity)
    : path_(std::move(path)), capacity_(capacity < 1 ? 1 : capacity) {
    // Opening the first connection creates and migrates the schema before anyone else runs.
    idle_.push_back(std::make_unique<Database>(path_, &writeLock_));
    open_ = 1;
    writer_ = std::make_unique<Database>(path_);
}

DatabasePool::Lease DatabasePool::lease() {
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
        return Lease(*this, std::make_unique<Database>(path_, &writeLock_));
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
