/*
 * Collects bound values as strings, prepares the SQL once per combination of parameter types, and
 * reads columns out of one complete result held in memory. The order is bind, then step() until it
 * returns false or a single execute(), then reset() before the next use. The prepared names
 * outlive reset() but not the connection they were made on.
 */
#include "storage/PgStatement.h"

#include <libpq-fe.h>

#include <cstdlib>

#include "storage/PgDatabase.h"
#include "storage/SqlDialect.h"

namespace server {

namespace {

// Type numbers of PostgreSQL's built-in types (pg_type.oid).
constexpr unsigned int kInt8 = 20;
constexpr unsigned int kFloat8 = 701;
constexpr unsigned int kBytea = 17;

}  // namespace

PgStatement::PgStatement(PgDatabase& db, std::string sql) : db_(&db) {
    sql_ = SqlDialect::toPostgres(sql, &parameters_);
}

PgStatement::~PgStatement() {
    if (result_) PQclear(result_);
}

// Indexes start at 1. Binding 3 first grows the list to three and leaves 1 and 2 as untyped nulls.
PgStatement::Param& PgStatement::param(int index) {
    if (index < 1 || index > 999) throw DbError("postgresql bind: no parameter " + std::to_string(index));
    if (static_cast<std::size_t>(index) > params_.size()) params_.resize(static_cast<std::size_t>(index));
    return params_[static_cast<std::size_t>(index - 1)];
}

void PgStatement::bindInt64(int index, std::int64_t value) {
    param(index) = Param{kInt8, false, false, std::to_string(value)};
}

void PgStatement::bindText(int index, std::string_view value) {
    // Untyped: the server reads the text as whatever the place it is used in needs.
    param(index) = Param{0, false, false, std::string(value)};
}

void PgStatement::bindBytes(int index, const void* data, std::size_t size) {
    param(index) = Param{kBytea, false, true, std::string(static_cast<const char*>(data), size)};
}

void PgStatement::bindNothing(int index) { param(index) = Param{}; }

void PgStatement::bindDouble(int index, double value) {
    char text[40];
    // 17 significant digits bring a finite double back exactly, in at most 24 characters.
    std::snprintf(text, sizeof text, "%.17g", value);
    param(index) = Param{kFloat8, false, false, text};
}

// The key lists the bound types: an integer followed by a text gives "20,0,", and the same integer
// bound as null gives "0,0," and a second prepared statement. Names of an older connection are
// forgotten first, as the new session does not know them.
const std::string& PgStatement::preparedName() {
    if (preparedOn_ != db_->generation()) {
        prepared_.clear();
        preparedOn_ = db_->generation();
    }
    const std::size_t n = std::max<std::size_t>(static_cast<std::size_t>(parameters_), params_.size());
    std::string signature;
    std::vector<Oid> types(n, 0);
    for (std::size_t i = 0; i < params_.size(); ++i) {
        types[i] = params_[i].type;
        signature += std::to_string(types[i]) + ',';
    }
    auto it = prepared_.find(signature);
    if (it != prepared_.end()) return it->second;
    std::string name = db_->nextStatementName();
    db_->prepareStatement(name, sql_, static_cast<int>(n), types.data(), "prepare '" + sql_ + "'");
    return prepared_.emplace(signature, std::move(name)).first->second;
}

pg_result* PgStatement::run(bool defer) {
    const std::string& name = preparedName();
    const std::size_t n = std::max<std::size_t>(static_cast<std::size_t>(parameters_), params_.size());
    std::vector<const char*> values(n, nullptr);
    std::vector<int> lengths(n, 0), formats(n, 0);
    for (std::size_t i = 0; i < params_.size(); ++i) {
        const Param& p = params_[i];
        // A null pointer in values is how libpq is told of an SQL NULL.
        if (p.null) continue;
        values[i] = p.value.c_str();
        lengths[i] = static_cast<int>(p.value.size());
        formats[i] = p.binary ? 1 : 0;
    }
    return db_->execPrepared(name, static_cast<int>(n), values.data(), lengths.data(), formats.data(), defer, "step");
}

// Does nothing once step() has run the statement, until reset(). In a pipelined transaction it
// returns before the server has answered, so an error appears at a later call that drains the
// queue.
void PgStatement::execute() {
    if (result_) return;
    if (pg_result* r = run(true)) PQclear(r);
}

// The first call runs the statement and fetches all rows. With two rows the calls give true, true,
// false, and further ones stay false without running it again.
bool PgStatement::step() {
    if (!result_) {
        result_ = run(false);
        rows_ = PQntuples(result_);
        row_ = -1;
    }
    if (row_ + 1 < rows_) {
        ++row_;
        return true;
    }
    return false;
}

const char* PgStatement::value(int row, int column) const {
    // No result, no current row, a column out of range and SQL NULL look the same to the column
    // readers, which answer 0 or empty.
    if (!result_ || row < 0 || row >= rows_ || column < 0 || column >= PQnfields(result_)) return nullptr;
    if (PQgetisnull(result_, row, column)) return nullptr;
    return PQgetvalue(result_, row, column);
}

std::int64_t PgStatement::columnInt(int column) const {
    const char* v = value(row_, column);
    if (!v) return 0;
    // strtoll would read "t" as 0 and turn true into false.
    if (v[0] == 't' && v[1] == '\0') return 1;  // a boolean result
    if (v[0] == 'f' && v[1] == '\0') return 0;
    return std::strtoll(v, nullptr, 10);
}

double PgStatement::columnReal(int column) const {
    const char* v = value(row_, column);
    return v ? std::strtod(v, nullptr) : 0.0;
}

std::string PgStatement::columnText(int column) const {
    const char* v = value(row_, column);
    if (!v) return {};
    return std::string(v, static_cast<std::size_t>(PQgetlength(result_, row_, column)));
}

std::vector<unsigned char> PgStatement::columnBlob(int column) const {
    const char* v = value(row_, column);
    if (!v) return {};
    std::size_t size = 0;
    // Bytes arrive as text: \x0aff becomes the two bytes 10 and 255. libpq allocates the buffer,
    // so PQfreemem releases it.
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &size);
    if (!raw) return {};
    std::vector<unsigned char> out(raw, raw + size);
    PQfreemem(raw);
    return out;
}

bool PgStatement::columnIsNull(int column) const { return value(row_, column) == nullptr; }

int PgStatement::columnCount() const { return result_ ? PQnfields(result_) : 0; }

// Bindings go too, so a parameter not bound again is sent as null rather than with its old value.
void PgStatement::reset() {
    if (result_) PQclear(result_);
    result_ = nullptr;
    rows_ = 0;
    row_ = -1;
    params_.clear();
}

}  // namespace server
