#pragma once
// The few words in which SQLite's and PostgreSQL's SQL differ, translated from the one text
// the store writes (SQLite's words, `?`/`?N` placeholders) to PostgreSQL's. Quoted text and
// comments are left as they are.

#include <string>
#include <string_view>

namespace server::SqlDialect {

// A statement for PostgreSQL: `?N` becomes `$N` and `?` the next number, `INSERT OR IGNORE`
// becomes `INSERT ... ON CONFLICT DO NOTHING`, `BEGIN IMMEDIATE` becomes `BEGIN`,
// `IFNULL(` becomes `COALESCE(`, `MAX(a, b)`/`MIN(a, b)` become `GREATEST`/`LEAST`,
// `GROUP_CONCAT(x)` becomes `STRING_AGG(CAST(x AS TEXT),',')`, and the
// column types as in schemaToPostgres.
// `parameters`, when given, receives the highest placeholder number.
std::string toPostgres(std::string_view sql, int* parameters = nullptr);

// A migration script for PostgreSQL: statement by statement as toPostgres, plus
// `INTEGER PRIMARY KEY AUTOINCREMENT` -> `BIGSERIAL PRIMARY KEY`, `INTEGER` -> `BIGINT`,
// `REAL` -> `DOUBLE PRECISION`, `BLOB` -> `BYTEA`, no `WITHOUT ROWID`, and a start value
// written to `sqlite_sequence` set on the table's id sequence instead.
std::string schemaToPostgres(std::string_view script);

// The statement without a trailing `FOR UPDATE` (SQLite has one writer and no row locks).
std::string withoutRowLocks(std::string_view sql);

}  // namespace server::SqlDialect
