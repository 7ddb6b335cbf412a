/*
 * Declares the SQLite form of Statement, a thin wrapper that borrows its connection and statement
 * handle and owns neither.
 */
#pragma once
// A prepared SQLite statement (see Database.h).

#include "storage/Database.h"

struct sqlite3_stmt;

namespace server {

class SqliteDatabase;

class SqliteStatement final : public Statement {
public:
    SqliteStatement(SqliteDatabase& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}

    bool step() override;
    std::int64_t columnInt(int column) const override;
    double columnReal(int column) const override;
    std::string columnText(int column) const override;
    std::vector<unsigned char> columnBlob(int column) const override;
    bool columnIsNull(int column) const override;
    int columnCount() const override;
    void reset() override;

protected:
    void bindInt64(int index, std::int64_t value) override;
    void bindText(int index, std::string_view value) override;
    void bindBytes(int index, const void* data, std::size_t size) override;
    void bindNothing(int index) override;
    void bindDouble(int index, double value) override;

private:
    // Must outlive this object; step() asks it about the write lock, and failed binds report
    // through it.
    SqliteDatabase* db_;
    // Finalized by SqliteDatabase's destructor, not here, so destroying the wrapper alone frees
    // nothing in SQLite.
    sqlite3_stmt* stmt_;
};

}  // namespace server
