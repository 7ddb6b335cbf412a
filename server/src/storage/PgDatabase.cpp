/*
 * Runs SQL on one libpq connection, either one statement at a time or, in transactions begun while
 * pipelining is on, by queueing sent statements and reading their answers together. Calls that
 * need an answer drain the queue; those that need PQexec inside such a transaction leave pipeline
 * mode first and re-enter it while the transaction is open. Failed results become a DbError, and a
 * broken connection is replaced on the way. Replacing it raises generation_, which tells
 * PgStatement that its server-side names are gone.
 */
#include "storage/PgDatabase.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "storage/PgStatement.h"
#include "storage/Schema.h"
#include "storage/SqlDialect.h"

namespace server {

namespace {

// Held while a process brings the schema up to date, so two starting processes never both migrate.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(72750017)";

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

void ignoreNotice(void*, const char*) {}

}  // namespace

PgDatabase::PgDatabase(const std::string& uri, bool migrateSchema) {
    conn_ = PQconnectdb(uri.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        // The error names host and database, never the password the URI may carry.
        std::string msg = conn_ ? trimmed(PQerrorMessage(conn_)) : "out of memory";
        // A failed attempt still yields an object to free, and the destructor does not run when a
        // constructor throws.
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

// The counter goes on across reconnects, so a name is not reused within this object.
std::string PgDatabase::nextStatementName() { return "bw" + std::to_string(++nextName_); }

// The count comes from the command tag: "UPDATE 3" and "INSERT 0 3" both give 3. A SELECT's answer
// leaves the previous count standing, but a tag without a number, such as that of BEGIN or the
// empty one of a prepare, sets 0, so changes() belongs right after the write.
void PgDatabase::countChanges(pg_result* result) {
    const char* command = PQcmdStatus(result);
    if (std::strncmp(command, "SELECT", 6) != 0) {
        const char* n = PQcmdTuples(result);
        changes_ = *n ? std::atoi(n) : 0;
    }
}

// The caller owns the returned result and must PQclear it. A null result counts as a fatal error.
pg_result* PgDatabase::check(pg_result* result, const std::string& what) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        countChanges(result);
        return result;
    }
    throw failure(result, what);
}

DbError PgDatabase::failure(pg_result* result, const std::string& what) {
    std::string msg = trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    DbError::Kind kind = DbError::Kind::Other;
    if (state && std::strncmp(state, "23", 2) == 0) kind = DbError::Kind::Constraint;
    // Deadlock, serialization failure and lock not available: the same work may succeed when run
    // again.
    if (state && (std::strcmp(state, "40P01") == 0 || std::strcmp(state, "40001") == 0 || std::strcmp(state, "55P03") == 0)) kind = DbError::Kind::Retry;
    if (result) PQclear(result);
    // The database restarted or the link broke: the next statement runs on a new connection.
    if (PQstatus(conn_) == CONNECTION_BAD) reconnect();
    return DbError("postgresql " + what + ": " + msg, kind);
}

// An open transaction dies with the old session, so failure() still reports the error after a
// successful reset. Queued entries are dropped because their answers will not come.
void PgDatabase::reconnect() {
    PQreset(conn_);
    ++generation_;
    inPipeline_ = false;
    queue_.clear();
    // The new session starts with the settings the old one was given.
    if (!session_.empty() && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, session_.c_str()));
}

void PgDatabase::setSession(const std::string& sql) {
    // Run first: a setting the server refuses throws here and is not remembered for later
    // sessions.
    execScript(sql);
    session_ = SqlDialect::schemaToPostgres(sql);
}

void PgDatabase::lost(const std::string& what) { throw failure(nullptr, what); }

// queue_ gets one entry per statement sent, in sending order; drain() counts on that to match
// answers to statements.
void PgDatabase::queued(bool sent, const std::string& what) {
    if (!sent) lost(what);
    queue_.push_back(what);
}

// After a failure the server skips statements up to the sync. With BEGIN, UPDATE and SELECT queued
// and the UPDATE failing, the SELECT comes back as aborted and the UPDATE's error is thrown once
// the answers are read. A kept result belongs to the caller.
pg_result* PgDatabase::drain(bool keepLast) {
    if (PQpipelineSync(conn_) != 1) lost("sync");
    std::optional<DbError> error;
    pg_result* last = nullptr;
    const std::size_t n = queue_.size();
    for (std::size_t i = 0; i < n; ++i) {
        pg_result* r = PQgetResult(conn_);
        if (!r) {
            // Out of step with the server: start over on a new connection.
            if (last) PQclear(last);
            // Copied because reconnect() empties queue_.
            const std::string what = queue_[i];
            reconnect();
            lost(what);
        }
        // Each statement's answers end with a null result.
        while (pg_result* more = PQgetResult(conn_)) PQclear(more);
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            countChanges(r);
            if (keepLast && i + 1 == n) last = r;
            else PQclear(r);
        } else if (status == PGRES_PIPELINE_ABORTED || error) {
            PQclear(r);  // skipped after an earlier error, or after the first one
        } else {
            error = failure(r, queue_[i]);
            if (!inPipeline_) break;  // the connection was lost and made anew
        }
    }
    // The sync has an answer of its own; left unread, it would keep the connection from leaving
    // pipeline mode.
    if (inPipeline_)
        if (pg_result* sync = PQgetResult(conn_)) PQclear(sync);
    queue_.clear();
    if (error) {
        if (last) PQclear(last);
        throw *error;
    }
    return last;
}

// libpq refuses PQexec in pipeline mode and will not leave the mode with answers outstanding,
// hence the drain first. An error of a queued statement still reaches the caller, with the mode
// ended.
void PgDatabase::leavePipeline() {
    if (!inPipeline_) return;
    try {
        if (!queue_.empty()) drain(false);
    } catch (...) {
        if (inPipeline_) PQexitPipelineMode(conn_);
        inPipeline_ = false;
        throw;
    }
    PQexitPipelineMode(conn_);
    inPipeline_ = false;
}

pg_result* PgDatabase::execPrepared(const std::string& name, int count, const char* const* values, const int* lengths,
                                    const int* formats, bool defer, const std::string& what) {
    if (!inPipeline_) return check(PQexecPrepared(conn_, name.c_str(), count, values, lengths, formats, 0), what);
    queued(PQsendQueryPrepared(conn_, name.c_str(), count, values, lengths, formats, 0) == 1, what);
    return defer ? nullptr : drain(true);
}

void PgDatabase::prepareStatement(const std::string& name, const std::string& sql, int count, const unsigned int* types,
                                  const std::string& what) {
    if (!inPipeline_) {
        PQclear(check(PQprepare(conn_, name.c_str(), sql.c_str(), count, types), what));
        return;
    }
    queued(PQsendPrepare(conn_, name.c_str(), sql.c_str(), count, types) == 1, what);
    // Waits for the answer, so PgStatement records the name only once the server has accepted it.
    // Errors of earlier deferred statements surface here too.
    PQclear(drain(true));
}

void PgDatabase::resumePipeline() {
    if (!pipelining_ || inPipeline_ || PQtransactionStatus(conn_) != PQTRANS_INTRANS) return;
    if (PQenterPipelineMode(conn_) == 1) inPipeline_ = true;
}

void PgDatabase::flush() {
    if (inPipeline_ && !queue_.empty()) drain(false);
}

int PgDatabase::changes() {
    flush();
    return changes_;
}

void PgDatabase::simple(const char* sql) {
    leavePipeline();
    PQclear(check(PQexec(conn_, sql), sql));
    resumePipeline();
}

// One object per SQL text, kept until the database object goes, so the reference survives growth
// of the cache. Asking for the same text again resets that shared object and loses its rows and
// bindings: finish reading first.
Statement& PgDatabase::prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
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
    leavePipeline();
    PQclear(check(PQexec(conn_, it->second.c_str()), "exec"));
    resumePipeline();
}

std::int64_t PgDatabase::lastInsertId() {
    leavePipeline();
    // lastval() is per session, so inserts on other connections do not affect it.
    pg_result* r = check(PQexec(conn_, "SELECT lastval()"), "lastval");
    std::int64_t id = PQntuples(r) > 0 ? std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10) : 0;
    PQclear(r);
    resumePipeline();
    return id;
}

bool PgDatabase::inTransaction() const {
    if (inPipeline_) return true;  // begun, answers still on their way
    const PGTransactionStatusType s = PQtransactionStatus(conn_);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

void PgDatabase::begin() {
    if (!pipelining_) {
        simple("BEGIN");
        return;
    }
    if (PQenterPipelineMode(conn_) != 1) lost("pipeline");
    inPipeline_ = true;
    // Not waited for: BEGIN costs no round trip of its own, and its answer is read at the first
    // drain.
    queued(PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1, "begin");
}

void PgDatabase::commit() {
    pg_result* r = nullptr;
    if (inPipeline_) {
        // COMMIT travels with the statements still unanswered; any error among them fails it.
        queued(PQsendQueryParams(conn_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1, "commit");
        try {
            r = drain(true);
        } catch (...) {
            leavePipeline();
            throw;
        }
        leavePipeline();
    } else {
        r = check(PQexec(conn_, "COMMIT"), "commit");
    }
    // COMMIT of a transaction an error ended answers "ROLLBACK": nothing was stored.
    const bool rolledBack = std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0;
    PQclear(r);
    if (rolledBack) throw DbError("postgresql commit: the transaction had failed and was rolled back");
}

void PgDatabase::rollbackQuietly() noexcept {
    if (!conn_) return;
    try {
        leavePipeline();
    } catch (...) {
        // The error is the caller's already; the ROLLBACK below ends the transaction.
    }
    // After a reconnect there is no transaction left to end.
    if (!inTransaction()) return;
    PQclear(PQexec(conn_, "ROLLBACK"));
}

void PgDatabase::migrate() {
    // A schema already up to date (every connection of a pool after the first) needs no lock:
    // one read, and no connection waits for another process's opening.
    if (pg_result* r = PQexec(conn_, "SELECT version FROM schema_version")) {
        const bool current = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 &&
                             std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10) ==
                                 static_cast<long long>(schemaMigrations().size());
        PQclear(r);
        if (current) return;
    }
    Transaction tx(*this);
    // Taken before the version is read: a process that waited here then sees what the other one
    // committed and skips those steps. The lock ends with the transaction.
    simple(kMigrationLock);
    simple("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
    pg_result* r = check(PQexec(conn_, "SELECT version FROM schema_version"), "schema version");
    const bool empty = PQntuples(r) == 0;
    std::size_t current = empty ? 0 : static_cast<std::size_t>(std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10));
    PQclear(r);
    if (empty) simple("INSERT INTO schema_version(version) VALUES (0)");
    const auto& steps = schemaMigrations();
    // The version is the number of steps applied: at 3, steps[0] to steps[2] are done and the loop
    // starts at steps[3], reported as migration 4.
    for (std::size_t i = current; i < steps.size(); ++i) {
        PQclear(check(PQexec(conn_, SqlDialect::schemaToPostgres(steps[i]).c_str()), "migration " + std::to_string(i + 1)));
        // A number we produce, not input.
        simple(("UPDATE schema_version SET version = " + std::to_string(i + 1)).c_str());
    }
    // Steps and version numbers are stored together, so a failing step leaves the database at the
    // version it had.
    tx.commit();
}

}  // namespace server
