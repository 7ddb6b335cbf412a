#pragma once
// A PostgreSQL statement (see Database.h): translated once, prepared on the server on its
// first run for the types bound then, run with text values, its rows read from one result.

#include <map>
#include <string>
#include <vector>

#include "storage/Database.h"

struct pg_result;

namespace server {

class PgDatabase;

class PgStatement final : public Statement {
public:
    PgStatement(PgDatabase& db, std::string sql);
    ~PgStatement() override;

    bool step() override;
    std::int64_t columnInt(int column) const override;
    double columnReal(int column) const override;
    std::string columnText(int column) const override;
    std::vector<unsigned char> columnBlob(int column) const override;
    bool columnIsNull(int column) const override;
    int columnCount() const override;
    void reset() override;

    const std::string& sql() const { return sql_; }

protected:
    void execute() override;
    void bindInt64(int index, std::int64_t value) override;
    void bindText(int index, std::string_view value) override;
    void bindBytes(int index, const void* data, std::size_t size) override;
    void bindNothing(int index) override;
    void bindDouble(int index, double value) override;

private:
    struct Param {
        unsigned int type = 0;  // 0: let the server infer it from where the value is used
        bool null = true;
        bool binary = false;
        std::string value;
    };
    Param& param(int index);
    // The server-side name of this statement prepared for the bound types.
    const std::string& preparedName();
    const char* value(int row, int column) const;
    // Sends the bound statement; its checked result, or nullptr when deferred (see PgDatabase).
    pg_result* run(bool defer);

    PgDatabase* db_;
    std::string sql_;  // PostgreSQL text
    int parameters_ = 0;
    std::vector<Param> params_;
    std::map<std::string, std::string> prepared_;  // type signature -> prepared name
    std::uint64_t preparedOn_ = 0;                 // the connection generation they belong to
    pg_result* result_ = nullptr;
    int rows_ = 0;
    int row_ = -1;
};

}  // namespace server
