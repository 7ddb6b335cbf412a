#pragma once
// A few SQLite connections to one file, leased one per caller so each thread works on its
// own connection (and its own cached statements). SQLite serialises the writers.

#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "storage/Database.h"

namespace server {

class DatabasePool {
public:
    // At most `capacity` connections are open; a caller beyond that waits for one.
    explicit DatabasePool(std::string path, std::size_t capacity = 4);

    class Lease {
    public:
        Lease(DatabasePool& pool, std::unique_ptr<Database> db) : pool_(&pool), db_(std::move(db)) {}
        Lease(Lease&&) = default;
        ~Lease() {
            if (db_) pool_->giveBack(std::move(db_));
        }
        Database& operator*() { return *db_; }
        Database* operator->() { return db_.get(); }

    private:
        DatabasePool* pool_;
        std::unique_ptr<Database> db_;
    };

    Lease lease();
    const std::string& path() const { return path_; }

private:
    void giveBack(std::unique_ptr<Database> db);

    std::string path_;
    std::mutex writeLock_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Database>> idle_;
    std::condition_variable returned_;
    std::size_t capacity_;
    std::size_t open_ = 0;
};

}  // namespace server
