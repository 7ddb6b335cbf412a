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
    int changes() const override { return changes_; }
    bool inTransaction() const override;
    Backend backend() const override { return Backend::PostgreSQL; }

    pg_conn* handle() { return conn_; }
    // Counts reconnections: statements prepared on an older connection prepare again.
    std::uint64_t generation() const { return generation_; }
    std::string nextStatementName();
    // Takes a finished result: throws DbError for a failed one (after reconnecting a lost
    // connection), records the changed rows of a command.
    pg_result* check(pg_result* result, const std::string& what);

protected:
    void begin() override;
    void commit() override;
    void rollbackQuietly() noexcept override;

private:
    void migrate();
    void simple(const char* sql);

    pg_conn* conn_ = nullptr;
    std::uint64_t generation_ = 1;
    std::uint64_t nextName_ = 0;
    int changes_ = 0;
    std::unordered_map<std::string, std::unique_ptr<PgStatement>> cache_;
    std::unordered_map<std::string, std::string> scripts_;  // translated execScript texts
};

}  // namespace server
