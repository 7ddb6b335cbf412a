#include "storage/Database.h"

#include <sqlite3.h>

#include "storage/Schema.h"

namespace server {

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) db_->fail("bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        db_->fail("bind");
    return *this;
}

Statement& Statement::bindBlob(int index, const void* data, std::size_t size) {
    if (sqlite3_bind_blob(stmt_, index, data, static_cast<int>(size), SQLITE_TRANSIENT) != SQLITE_OK)
        db_->fail("bind");
    return *this;
}

Statement& Statement::bindReal(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) db_->fail("bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

bool Statement::step() {
    // A write outside a Transaction queues on the write lock too: left to SQLite it would
    // take the file's write lock from under a Transaction's holder, which then sleeps in
    // the busy handler with every other writer queued behind it.
    std::unique_lock<std::mutex> lock;
    if (db_->writeLock() && !db_->holdsWriteLock_ && !sqlite3_stmt_readonly(stmt_) &&
        sqlite3_get_autocommit(db_->handle()))
        lock = std::unique_lock<std::mutex>(*db_->writeLock());
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string msg = sqlite3_errmsg(sqlite3_db_handle(stmt_));
    sqlite3_reset(stmt_);
    throw DbError("sqlite step: " + msg);
}

void Statement::exec() {
    while (step()) {
    }
    reset();
}

std::int64_t Statement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::columnText(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::vector<unsigned char> Statement::columnBlob(int column) const {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
    int size = sqlite3_column_bytes(stmt_, column);
    if (!data || size <= 0) return {};
    return std::vector<unsigned char>(data, data + size);
}

bool Statement::columnIsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Database::Database(const std::string& path, std::mutex* writeLock) : writeLock_(writeLock) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open database " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 10000);
    execScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA temp_store=MEMORY;");
    migrate();
}

Database::~Database() {
    cache_.clear();
    for (sqlite3_stmt* stmt : raw_) sqlite3_finalize(stmt);
    if (db_) sqlite3_close(db_);
}

void Database::fail(const std::string& what) const {
    throw DbError("sqlite " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "closed"));
}

Statement& Database::prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        it->second->reset();
        return *it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail("prepare '" + sql + "'");
    raw_.push_back(stmt);
    auto owned = std::make_unique<Statement>(*this, stmt);
    Statement& ref = *owned;
    cache_.emplace(sql, std::move(owned));
    return ref;
}

void Database::execScript(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown";
        sqlite3_free(err);
        throw DbError("sqlite exec: " + msg);
    }
}

std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

void Database::migrate() {
    Statement& version = prepare("PRAGMA user_version");
    int current = version.step() ? static_cast<int>(version.columnInt(0)) : 0;
    version.reset();
    const auto& steps = schemaMigrations();
    for (std::size_t i = static_cast<std::size_t>(current); i < steps.size(); ++i) {
        Transaction tx(*this);
        execScript(steps[i]);
        execScript("PRAGMA user_version = " + std::to_string(i + 1));  // a number we produce, not input
        tx.commit();
    }
}

Database::Transaction::Transaction(Database& db) : db_(db) {
    if (db_.writeLock_) lock_ = std::unique_lock<std::mutex>(*db_.writeLock_);
    db_.holdsWriteLock_ = true;
    try {
        db_.prepare("BEGIN IMMEDIATE").exec();
    } catch (...) {
        db_.holdsWriteLock_ = false;
        throw;
    }
}

Database::Transaction::~Transaction() {
    if (!done_) {
        try {
            db_.prepare("ROLLBACK").exec();
        } catch (...) {
        }
    }
    db_.holdsWriteLock_ = false;
}

void Database::Transaction::commit() {
    db_.prepare("COMMIT").exec();
    done_ = true;
}

}  // namespace server
