#pragma once
// A few connections to one database, leased one per caller so each thread works on its
// own connection (and its own cached statements), plus the writer connections the
// group-commit queue owns. The location is a SQLite file path or a PostgreSQL URI
// (see Database::open).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "storage/Database.h"

namespace server {

class TimingTrace;

class DatabasePool {
public:
    // At most `capacity` connections are leased at once; a caller beyond that waits for one.
    // `writers`: connections (and threads) of the group-commit queue; SQLite has one writer.
    explicit DatabasePool(std::string location, std::size_t capacity = 4, std::size_t writers = 1);
    ~DatabasePool();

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
    // The SQLite file or the PostgreSQL URI.
    const std::string& location() const { return location_; }
    const std::string& path() const { return location_; }
    Database::Backend backend() const { return backend_; }
    bool postgres() const { return backend_ == Database::Backend::PostgreSQL; }
    // A new connection of its own for a caller that keeps it (a listener, a checkpointer).
    std::unique_ptr<Database> openOwn();

    // A writer connection the hot balance writes use (the WriteQueue's threads take one for
    // each batch), held with its lock for as long as the lease lives. On SQLite its page
    // cache stays valid between its own transactions (no other connection writes while it is
    // held), so a write does not re-read its pages.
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
    WriteLease write(std::size_t writer = 0);
    std::size_t writers() const { return writers_.size(); }

    // The timing trace of this process (null: off). Set before any other thread uses the
    // pool; the game server records its requests into it too.
    void setTrace(TimingTrace* trace) { trace_ = trace; }
    TimingTrace* trace() const { return trace_; }

private:
    Lease take();
    void giveBack(std::unique_ptr<Database> db);

    std::string location_;
    Database::Backend backend_;
    std::mutex writeLock_;  // SQLite: the one write lock of the file; PostgreSQL: writer 0's
    struct Writer {
        std::mutex lock;
        std::unique_ptr<Database> db;
    };
    std::vector<std::unique_ptr<Writer>> writers_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Database>> idle_;
    std::condition_variable returned_;
    std::size_t capacity_;
    std::size_t open_ = 0;
    TimingTrace* trace_ = nullptr;
};

}  // namespace server
