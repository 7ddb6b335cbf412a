/*
 * Picks the storage backend from the location text alone: a PostgreSQL URI prefix gives a
 * PgDatabase, and anything else, even a mistyped scheme, becomes a SQLite path.
 */
#include "storage/Database.h"

#include "storage/PgDatabase.h"
#include "storage/SqliteDatabase.h"

namespace server {

bool Database::isPostgresLocation(std::string_view location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Database> Database::open(const std::string& location, std::mutex* writeLock) {
    if (isPostgresLocation(location)) return std::make_unique<PgDatabase>(location);
    return std::make_unique<SqliteDatabase>(location, writeLock);
}

}  // namespace server
