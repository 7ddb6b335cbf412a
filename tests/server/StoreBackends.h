#pragma once
// The store's tests run once per storage backend: SQLite in a temporary folder and
// PostgreSQL in a fresh database of the test cluster.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "ServerHarness.h"
#include "support/PgTestCluster.h"

namespace testing_server {

enum class Backend { SQLite, PostgreSQL };

inline void PrintTo(Backend b, std::ostream* out) { *out << (b == Backend::SQLite ? "SQLite" : "PostgreSQL"); }

inline std::string backendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// Where one test's data lives: a SQLite file or a PostgreSQL database of its own.
struct StoreLocation {
    explicit StoreLocation(Backend b) : backend(b) {
        if (b == Backend::PostgreSQL) pg = std::make_unique<testing_pg::PgTestDatabase>();
    }
    // What DatabasePool opens.
    std::string location() const { return pg ? pg->uri : (dir.path / "store.db").string(); }
    // A server configuration on this storage (the data folder stays the temporary one).
    server::ServerConfig config() const {
        server::ServerConfig c = testConfig(dir.path.string());
        if (pg) c.database = pg->uri;
        return c;
    }
    Backend backend;
    TempDir dir;
    std::unique_ptr<testing_pg::PgTestDatabase> pg;
};

class StoreBackendTest : public testing::TestWithParam<Backend> {};

}  // namespace testing_server
