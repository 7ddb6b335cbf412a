#pragma once
// A PostgreSQL connection over libpq (see Database.h), one per thread. Several server
// processes share one database: migrations run under an advisory lock, row changes take
// row locks, and a conflict between connections is reported as a retryable DbError.

#include <unordered_map>

#include "storage/Database.h"

struct pg_conn;
struct pg_result;

namespace server {

class PgStatement;

class PgDatabase final : public Database {
public:
    // `uri`: a libpq connection string or URI, e.g. "postgresql:///brinewick?host=/run/pg".
    explicit PgDatabase(const std::string& uri, bool migrate = true);
    ~PgDatabase() override;

    Statement& prepare(const std::string& sql) override;
    void execScript(const std::string& sql) override;
    std::int64_t lastInsertId() override;
    int changes() override;
    bool inTransaction() const override;
    Backend backend() const override { return Backend::PostgreSQL; }
    void pipelineWrites(bool on) override { pipelining_ = on; }
    void flush() override;
    void setSession(const std::string& sql) override;

    pg_conn* handle() { return conn_; }
    // Counts reconnections: statements prepared on an older connection prepare again.
    std::uint64_t generation() const { return generation_; }
    std::string nextStatementName();
    // Takes a finished result: throws DbError for a failed one (after reconnecting a lost
    // connection), records the changed rows of a command.
    pg_result* check(pg_result* result, const std::string& what);
    // Runs the prepared statement `name` and returns its checked result. In a pipelined
    // transaction it is queued; with `defer` nothing is waited for (nullptr returned).
    pg_result* execPrepared(const std::string& name, int count, const char* const* values, const int* lengths,
                            const int* formats, bool defer, const std::string& what);
    void prepareStatement(const std::string& name, const std::string& sql, int count, const unsigned int* types,
                          const std::string& what);

protected:
    void begin() override;
    void commit() override;
    void rollbackQuietly() noexcept override;

private:
    void migrate();
    void simple(const char* sql);
    // The error of a failed result (cleared); reconnects a lost connection.
    DbError failure(pg_result* result, const std::string& what);
    void countChanges(pg_result* result);
    // Pipeline: queue one sent statement; read every queued answer (the last one returned
    // when `keepLast`); leave pipeline mode with everything answered.
    void queued(bool sent, const std::string& what);
    pg_result* drain(bool keepLast);
    void leavePipeline();
    // Back in pipeline mode after a statement that needed to leave it, inside a pipelined
    // transaction (a savepoint rolled back to, an id read).
    void resumePipeline();
    [[noreturn]] void lost(const std::string& what);
    // A new connection in place of a lost one, given the session settings again.
    void reconnect();

    pg_conn* conn_ = nullptr;
    std::uint64_t generation_ = 1;
    std::uint64_t nextName_ = 0;
    int changes_ = 0;
    bool pipelining_ = false;  // pipelineWrites
    bool inPipeline_ = false;  // in libpq's pipeline mode, inside a transaction
    std::vector<std::string> queue_;  // what each unanswered statement is, in order
    std::unordered_map<std::string, std::unique_ptr<PgStatement>> cache_;
    std::string session_;  // setSession's settings
    std::unordered_map<std::string, std::string> scripts_;  // translated execScript texts
};

}  // namespace server
