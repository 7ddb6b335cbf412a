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

    // The one connection the hot balance writes use (the WriteQueue's thread takes it for
    // each batch), held with the write lock for as long as the lease lives. Its page cache stays valid between its own transactions (no
    // other connection writes while it is held), so a write does not re-read its pages.
    // Never take a lease() while holding it: lease holders may be queued on the lock.
    class WriteLease {
    public:
        WriteLease(std::mutex& lock, Database& db) : lock_(lock), db_(&db) {}
        Database& operator*() { return *db_; }
        Database* operator->() { return db_; }

    private:
        std::unique_lock<std::mutex> lock_;
        Database* db_;
    };
    WriteLease write() { return WriteLease(writeLock_, *writer_); }

private:
    void giveBack(std::unique_ptr<Database> db);

    std::string path_;
    std::mutex writeLock_;
    std::unique_ptr<Database> writer_;  // opened without the lock: its lease holds it
    std::mutex mutex_;
    std::vector<std::unique_ptr<Database>> idle_;
    std::condition_variable returned_;
    std::size_t capacity_;
    std::size_t open_ = 0;
};

}  // namespace server
