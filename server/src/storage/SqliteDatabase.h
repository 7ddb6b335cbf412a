#pragma once
// A SQLite connection (see Database.h): WAL, synchronous=NORMAL, a busy timeout; one per
// thread (connections are not shared). Only one process may use a file.

#include <unordered_map>

#include "storage/Database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteStatement;

class SqliteDatabase final : public Database {
public:
    static constexpr int kBusyTimeoutMs = 10000;  // how long a statement waits for another's lock
    explicit SqliteDatabase(const std::string& path, std::mutex* writeLock = nullptr);
    ~SqliteDatabase() override;

    Statement& prepare(const std::string& sql) override;
    void execScript(const std::string& sql) override;
    std::int64_t lastInsertId() override;
    int changes() override;
    bool inTransaction() const override;
    Backend backend() const override { return Backend::SQLite; }

    sqlite3* handle() { return db_; }
    std::mutex* writeLock() const { return writeLock_; }
    bool holdsWriteLock() const { return holdsWriteLock_; }
    [[noreturn]] void fail(const std::string& what) const;

protected:
    void begin() override;
    void commit() override;
    void rollbackQuietly() noexcept override;

private:
    void migrate();

    sqlite3* db_ = nullptr;
    std::mutex* writeLock_ = nullptr;
    std::unique_lock<std::mutex> txLock_;
    bool holdsWriteLock_ = false;  // a Transaction of this connection holds the write lock
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> cache_;
    std::vector<sqlite3_stmt*> raw_;
};

}  // namespace server
