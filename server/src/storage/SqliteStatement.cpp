/*
 * Binds values to a prepared SQLite statement, steps it and reads the columns of the current row.
 * Parameters count from 1 and columns from 0, as in SQLite. A statement that has been stepped
 * needs reset() before it is bound again. Failures become DbError, with constraint violations
 * marked so that callers can tell them apart.
 */
#include "storage/SqliteStatement.h"

#include <sqlite3.h>

#include "storage/SqliteDatabase.h"

namespace server {

void SqliteStatement::bindInt64(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) db_->fail("bind");
}

void SqliteStatement::bindText(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's buffer need not
    // outlive the call.
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        db_->fail("bind");
}

void SqliteStatement::bindBytes(int index, const void* data, std::size_t size) {
    if (sqlite3_bind_blob(stmt_, index, data, static_cast<int>(size), SQLITE_TRANSIENT) != SQLITE_OK) db_->fail("bind");
}

void SqliteStatement::bindDouble(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) db_->fail("bind");
}

void SqliteStatement::bindNothing(int index) { sqlite3_bind_null(stmt_, index); }

bool SqliteStatement::step() {
    // A write outside a Transaction queues on the write lock too: left to SQLite it would
    // take the file's write lock from under a Transaction's holder, which then sleeps in
    // the busy handler with every other writer queued behind it.
    std::unique_lock<std::mutex> lock;
    // Inside a transaction the connection already has its place, and locking again would block on
    // itself; reads need no turn. The lock is held for this one step and released on return.
    if (db_->writeLock() && !db_->holdsWriteLock() && !sqlite3_stmt_readonly(stmt_) &&
        sqlite3_get_autocommit(db_->handle()))
        lock = std::unique_lock<std::mutex>(*db_->writeLock());
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string msg = sqlite3_errmsg(sqlite3_db_handle(stmt_));
    // The low byte is the primary code, so an extended one such as 2067 (unique) gives 19,
    // SQLITE_CONSTRAINT. Message and code are read before the reset, since later calls may replace
    // them.
    const bool constraint = (sqlite3_errcode(sqlite3_db_handle(stmt_)) & 0xff) == SQLITE_CONSTRAINT;
    sqlite3_reset(stmt_);
    throw DbError("sqlite step: " + msg, constraint ? DbError::Kind::Constraint : DbError::Kind::Other);
}

std::int64_t SqliteStatement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }
double SqliteStatement::columnReal(int column) const { return sqlite3_column_double(stmt_, column); }

std::string SqliteStatement::columnText(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (!text) return {};
    // The length is asked for after the text, so it counts UTF-8 bytes, and zero bytes inside the
    // value are kept.
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::vector<unsigned char> SqliteStatement::columnBlob(int column) const {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
    int size = sqlite3_column_bytes(stmt_, column);
    // SQLite gives a null pointer for an empty blob too, so both read as empty here;
    // columnIsNull() tells them apart.
    if (!data || size <= 0) return {};
    return std::vector<unsigned char>(data, data + size);
}

bool SqliteStatement::columnIsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

int SqliteStatement::columnCount() const { return sqlite3_column_count(stmt_); }

void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    // sqlite3_reset() keeps the bindings; clearing them makes a parameter left unbound NULL in the
    // next run instead of its old value.
    sqlite3_clear_bindings(stmt_);
}

}  // namespace server
