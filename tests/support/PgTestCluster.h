#pragma once
// The throwaway PostgreSQL cluster tests run against: the one the test run's setup step
// started (see CMakeLists.txt), or, for a test binary run on its own, one this process
// starts and removes at exit. Fails loudly (throws) when the database server is missing.

#include <string>

namespace testing_pg {

class PgTestCluster {
public:
    static PgTestCluster& shared();
    ~PgTestCluster();

    const std::string& socketDir() const { return dir_; }
    // A libpq URI for `database` in this cluster.
    std::string uri(const std::string& database) const;
    // A new empty database; returns its name.
    std::string createDatabase();
    void dropDatabase(const std::string& name);

private:
    PgTestCluster();
    std::string dir_;
    bool own_ = false;
};

// A fresh database of its own for one test, dropped afterwards.
struct PgTestDatabase {
    PgTestDatabase();
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;
    std::string name;
    std::string uri;
};

}  // namespace testing_pg
