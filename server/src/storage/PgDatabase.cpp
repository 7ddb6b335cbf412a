/*
 * Runs SQL over one libpq connection and turns its failures into DbError. Results pass through
 * check(), which notes how many rows a command changed, classifies an error as constraint,
 * retryable or other, and reconnects when the link is gone. Statements are cached by their SQL
 * text and share the connection's generation number, which tells them when their server-side names
 * have died with an old session. Opening a connection can also bring the schema up to date inside
 * one locked transaction.
 */
#include "storage/PgDatabase.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>

#include "storage/PgStatement.h"
#include "storage/Schema.h"
#include "storage/SqlDialect.h"

namespace server {

namespace {

// Held while a process brings the schema up to date, so two starting processes never both migrate.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(72750017)";

// libpq ends its messages with a newline, which would break up the text put into a DbError.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Replaces libpq's default processor, which prints notices to stderr, such as the one for CREATE
// TABLE IF NOT EXISTS on an existing table.
void ignoreNotice(void*, const char*) {}

}  // namespace

PgDatabase::PgDatabase(const std::string& uri, bool migrateSchema) {
    conn_ = PQconnectdb(uri.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        // The error names host and database, never the password the URI may carry.
        std::string msg = conn_ ? trimmed(PQerrorMessage(conn_)) : "out of memory";
        // PQconnectdb returns an object even when connecting fails, and the destructor does not
        // run for a constructor that throws, so it is released here, after its message was copied.
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        throw DbError("cannot connect to the PostgreSQL database: " + msg);
    }
    PQsetNoticeProcessor(conn_, &ignoreNotice, nullptr);
    if (migrateSchema) migrate();
}

PgDatabase::~PgDatabase() {
    cache_.clear();
    if (conn_) PQfinish(conn_);
}

// Yields bw1, bw2 and so on. The counter is not set back on a reconnect, so a name is used once
// per object.
std::string PgDatabase::nextStatementName() { return "bw" + std::to_string(++nextName_); }

pg_result* PgDatabase::check(pg_result* result, const std::string& what) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        const char* command = PQcmdStatus(result);
        // A SELECT leaves the last count alone. "UPDATE 3" records 3, while commands without a
        // count, COMMIT among them, record 0, so changes() has to be read before the commit.
        if (std::strncmp(command, "SELECT", 6) != 0) {
            const char* n = PQcmdTuples(result);
            changes_ = *n ? std::atoi(n) : 0;
        }
        return result;
    }
    // Message and SQLSTATE point into the result, so both are used before PQclear below.
    std::string msg = trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    DbError::Kind kind = DbError::Kind::Other;
    // SQLSTATE class 23 is an integrity violation, such as a duplicate key.
    if (state && std::strncmp(state, "23", 2) == 0) kind = DbError::Kind::Constraint;
    // Deadlock, serialization failure and lock not available: the same work may succeed when run
    // again.
    if (state && (std::strcmp(state, "40P01") == 0 || std::strcmp(state, "40001") == 0 || std::strcmp(state, "55P03") == 0)) kind = DbError::Kind::Retry;
    if (result) PQclear(result);
    if (PQstatus(conn_) == CONNECTION_BAD) {
        // The database restarted or the link broke: the next statement runs on a new connection.
        PQreset(conn_);
        // Prepared statements belong to a session. The new number makes each PgStatement drop its
        // old names; the failed call itself is still reported by the throw.
        ++generation_;
    }
    throw DbError("postgresql " + what + ": " + msg, kind);
}

void PgDatabase::simple(const char* sql) { PQclear(check(PQexec(conn_, sql), sql)); }

Statement& PgDatabase::prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        // A cached statement comes back without rows or bindings, so asking for the same SQL again
        // ends any reading still under way on it.
        it->second->reset();
        return *it->second;
    }
    auto owned = std::make_unique<PgStatement>(*this, sql);
    PgStatement& ref = *owned;
    cache_.emplace(sql, std::move(owned));
    return ref;
}

void PgDatabase::execScript(const std::string& sql) {
    auto it = scripts_.find(sql);
    if (it == scripts_.end()) it = scripts_.emplace(sql, SqlDialect::schemaToPostgres(sql)).first;
    PQclear(check(PQexec(conn_, it->second.c_str()), "exec"));
}

std::int64_t PgDatabase::lastInsertId() {
    pg_result* r = check(PQexec(conn_, "SELECT lastval()"), "lastval");
    std::int64_t id = PQntuples(r) > 0 ? std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10) : 0;
    PQclear(r);
    return id;
}

bool PgDatabase::inTransaction() const {
    const PGTransactionStatusType s = PQtransactionStatus(conn_);
    // A failed transaction counts as open too, since the server accepts nothing but its end until
    // a ROLLBACK.
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

void PgDatabase::begin() { simple("BEGIN"); }

void PgDatabase::commit() {
    pg_result* r = check(PQexec(conn_, "COMMIT"), "commit");
    // COMMIT of a transaction an error ended answers "ROLLBACK": nothing was stored.
    const bool rolledBack = std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0;
    PQclear(r);
    if (rolledBack) throw DbError("postgresql commit: the transaction had failed and was rolled back");
}

void PgDatabase::rollbackQuietly() noexcept {
    if (!conn_ || !inTransaction()) return;
    PQclear(PQexec(conn_, "ROLLBACK"));
}

void PgDatabase::migrate() {
    Transaction tx(*this);
    // Taken before the version is read: a second process waits here until the first commits, then
    // finds the new version and skips the finished steps.
    simple(kMigrationLock);
    simple("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
    pg_result* r = check(PQexec(conn_, "SELECT version FROM schema_version"), "schema version");
    const bool empty = PQntuples(r) == 0;
    std::size_t current = empty ? 0 : static_cast<std::size_t>(std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10));
    PQclear(r);
    if (empty) simple("INSERT INTO schema_version(version) VALUES (0)");
    const auto& steps = schemaMigrations();
    // The stored version is the number of steps done: at version 3 with 5 steps, steps[3] and
    // steps[4] run and record 4 and 5. Steps may therefore be appended but not reordered or
    // removed.
    for (std::size_t i = current; i < steps.size(); ++i) {
        PQclear(check(PQexec(conn_, SqlDialect::schemaToPostgres(steps[i]).c_str()), "migration " + std::to_string(i + 1)));
        // A number we produce, not input.
        simple(("UPDATE schema_version SET version = " + std::to_string(i + 1)).c_str());
    }
    tx.commit();
}

}  // namespace server
