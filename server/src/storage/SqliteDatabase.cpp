#include "storage/SqliteDatabase.h"

#include <sqlite3.h>

#include "storage/Schema.h"
#include "storage/SqlDialect.h"
#include "storage/SqliteStatement.h"

namespace server {

namespace {

// SQLite's memory statistics take a process-wide lock on every allocation it makes, which the
// writer's batches pay for thousands of times a second; nothing of the server reads them. Set
// once, before the library's first use in the process (afterwards the call is refused and
// changes nothing, so a program that wants the statistics initialises the library first).
void withoutMemoryStatistics() {
    static const bool done = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)done;
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& path, std::mutex* writeLock) : writeLock_(writeLock) {
    withoutMemoryStatistics();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open database " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    execScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA temp_store=MEMORY;");
    migrate();
}

SqliteDatabase::~SqliteDatabase() {
    // The wrappers do not finalize their statements, so raw_ does; sqlite3_close() refuses to
    // close while any remain.
    cache_.clear();
    for (sqlite3_stmt* stmt : raw_) sqlite3_finalize(stmt);
    if (db_) sqlite3_close(db_);
}

void SqliteDatabase::fail(const std::string& what) const {
    throw DbError("sqlite " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "closed"));
}

Statement& SqliteDatabase::prepare(const std::string& sql) {
    // The same text gives back the same statement, reset, so a caller still reading rows from it
    // would lose its place.
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        it->second->reset();
        return *it->second;
    }
    // One writer at a time: a row read for a change needs no lock of its own.
    const std::string text = SqlDialect::withoutRowLocks(sql);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK)
        fail("prepare '" + sql + "'");
    raw_.push_back(stmt);
    auto owned = std::make_unique<SqliteStatement>(*this, stmt);
    SqliteStatement& ref = *owned;
    cache_.emplace(sql, std::move(owned));
    return ref;
}

void SqliteDatabase::execScript(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown";
        sqlite3_free(err);
        throw DbError("sqlite exec: " + msg);
    }
}

std::int64_t SqliteDatabase::lastInsertId() { return sqlite3_last_insert_rowid(db_); }
int SqliteDatabase::changes() { return sqlite3_changes(db_); }
bool SqliteDatabase::inTransaction() const { return !sqlite3_get_autocommit(db_); }

void SqliteDatabase::migrate() {
    Statement& version = prepare("PRAGMA user_version");
    int current = version.step() ? static_cast<int>(version.columnInt(0)) : 0;
    // Ends the read that step() left open before the migrations start changing the schema.
    version.reset();
    const auto& steps = schemaMigrations();
    for (std::size_t i = static_cast<std::size_t>(current); i < steps.size(); ++i) {
        Transaction tx(*this);
        execScript(steps[i]);
        // Inside the step's transaction, so schema and version change together. At version 3 with
        // 5 steps, steps[3] and steps[4] run and the version ends at 5.
        execScript("PRAGMA user_version = " + std::to_string(i + 1));  // a number we produce, not input
        tx.commit();
    }
}

void SqliteDatabase::begin() {
    if (writeLock_) txLock_ = std::unique_lock<std::mutex>(*writeLock_);
    // Set before BEGIN IMMEDIATE runs: step() counts that as a write and would otherwise lock the
    // same mutex a second time.
    holdsWriteLock_ = true;
    try {
        prepare("BEGIN IMMEDIATE").exec();
    } catch (...) {
        holdsWriteLock_ = false;
        if (txLock_.owns_lock()) txLock_.unlock();
        throw;
    }
}

void SqliteDatabase::commit() {
    prepare("COMMIT").exec();
    holdsWriteLock_ = false;
    if (txLock_.owns_lock()) txLock_.unlock();
}

void SqliteDatabase::rollbackQuietly() noexcept {
    try {
        // SQLite ends the transaction itself on some errors, and a ROLLBACK would then fail. The
        // lock is released below either way.
        if (inTransaction()) prepare("ROLLBACK").exec();
    } catch (...) {
    }
    holdsWriteLock_ = false;
    if (txLock_.owns_lock()) txLock_.unlock();
}

}  // namespace server
