/*
 * Gives tests a PostgreSQL server and hands out uniquely named databases on it. The first use of
 * the shared object probes the configured folder; if nothing answers there, it starts a server in
 * a temporary folder, which the destructor later stops through the same script. Creating and
 * dropping go through the "postgres" database, because a session cannot drop the database it is
 * connected to.
 */
#include "support/PgTestCluster.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace testing_pg {

namespace {

// A failed PQconnectdb still returns an object that must be finished; null means out of memory.
bool reachable(const std::string& uri) {
    PGconn* c = PQconnectdb(uri.c_str());
    const bool ok = c && PQstatus(c) == CONNECTION_OK;
    if (c) PQfinish(c);
    return ok;
}

void run(const std::string& uri, const std::string& sql) {
    PGconn* c = PQconnectdb(uri.c_str());
    if (!c || PQstatus(c) != CONNECTION_OK) {
        // Copied into a string first, since PQfinish frees the text libpq points to.
        std::string msg = c ? PQerrorMessage(c) : "out of memory";
        if (c) PQfinish(c);
        throw std::runtime_error("test cluster unreachable: " + msg);
    }
    PGresult* r = PQexec(c, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    std::string msg = ok ? "" : PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error("test cluster: " + sql + ": " + msg);
}

std::string script(const std::string& command, const std::string& dir) {
    return std::string("bash '") + BRINEWICK_PG_SCRIPT + "' " + command + " '" + dir + "'";
}

}  // namespace

PgTestCluster& PgTestCluster::shared() {
    // Built on the first call and destroyed at exit, so tests that never ask for it start no
    // server.
    static PgTestCluster cluster;
    return cluster;
}

PgTestCluster::PgTestCluster() : dir_(BRINEWICK_PG_CLUSTER_DIR) {
    if (reachable(uri("postgres"))) return;
    // Not started by the test run: a cluster of this process's own.
    char templ[] = "/tmp/brinewick-pg-own.XXXXXX";
    if (!::mkdtemp(templ)) throw std::runtime_error("cannot make a folder for the test cluster");
    dir_ = templ;
    own_ = true;
    if (std::system((script("start", dir_) + " >/dev/null").c_str()) != 0 || !reachable(uri("postgres")))
        throw std::runtime_error("cannot start a PostgreSQL test cluster (is the postgresql package installed?)");
}

PgTestCluster::~PgTestCluster() {
    if (own_) [[maybe_unused]] int rc = std::system((script("stop", dir_) + " >/dev/null 2>&1").c_str());
}

std::string PgTestCluster::uri(const std::string& database) const {
    // The host is a folder path, which makes libpq connect through the Unix socket in it.
    return "postgresql:///" + database + "?host=" + dir_ + "&user=postgres";
}

std::string PgTestCluster::createDatabase() {
    // The process id separates test binaries sharing a server, the counter separates databases
    // within one: bw_4321_0, then bw_4321_1.
    static std::atomic<int> next{0};
    // Digits and letters only: safe inside the statement.
    const std::string name = "bw_" + std::to_string(::getpid()) + "_" + std::to_string(next++);
    run(uri("postgres"), "CREATE DATABASE " + name);
    return name;
}

// Swallows errors because a destructor calls it. FORCE ends sessions that are still connected,
// which would otherwise block the drop.
void PgTestCluster::dropDatabase(const std::string& name) {
    try {
        run(uri("postgres"), "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    } catch (const std::exception&) {
    }
}

PgTestDatabase::PgTestDatabase() {
    PgTestCluster& cluster = PgTestCluster::shared();
    name = cluster.createDatabase();
    uri = cluster.uri(name);
}

PgTestDatabase::~PgTestDatabase() { PgTestCluster::shared().dropDatabase(name); }

}  // namespace testing_pg
