#pragma once
// Thin RAII layer over SQLite: one Database per thread (connections are not shared),
// prepared statements cached by SQL text, transactions that roll back unless committed.
// Every value reaches SQL through a bound parameter; nothing is spliced into SQL text.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Database;

// One prepared statement, reset and re-bound on every use.
class Statement {
public:
    Statement(Database& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bindBlob(int index, const void* data, std::size_t size);
    Statement& bindNull(int index);
    Statement& bindReal(int index, double value);

    // Runs to the next row; false when done.
    bool step();
    // Runs a statement that returns no rows.
    void exec();

    std::int64_t columnInt(int column) const;
    std::string columnText(int column) const;
    std::vector<unsigned char> columnBlob(int column) const;
    bool columnIsNull(int column) const;

    void reset();

private:
    Database* db_;
    sqlite3_stmt* stmt_;
};

class Database {
public:
    // Opens (creating if needed) the file, sets WAL, synchronous=NORMAL, a busy timeout,
    // and brings the schema up to date.
    // writeLock: shared by every connection of the process to one file, so writers queue
    // on it instead of sleeping in SQLite's busy handler; may be null.
    explicit Database(const std::string& path, std::mutex* writeLock = nullptr);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A cached statement for this SQL text, already reset and with bindings cleared.
    Statement& prepare(const std::string& sql);
    void execScript(const std::string& sql);

    std::int64_t lastInsertId() const;
    int changes() const;
    sqlite3* handle() { return db_; }
    std::mutex* writeLock() const { return writeLock_; }
    [[noreturn]] void fail(const std::string& what) const;

    // BEGIN IMMEDIATE ... COMMIT; rolled back when destroyed without commit().
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        void commit();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        Database& db_;
        std::unique_lock<std::mutex> lock_;
        bool done_ = false;
    };

private:
    friend class Statement;
    void migrate();

    sqlite3* db_ = nullptr;
    std::mutex* writeLock_ = nullptr;
    bool holdsWriteLock_ = false;  // a Transaction of this connection holds the write lock
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
    std::vector<sqlite3_stmt*> raw_;
};

}  // namespace server
