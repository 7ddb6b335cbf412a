#pragma once
// One reference server per fuzz process: loopback ports picked by the system, a throwaway
// data folder (removed at exit), the source tree's key and tables, a fixed clock, and three
// signed-in players (password "pass-fuzzerN"; the first two friends; each with gifts to spend).
//
// Every input starts from the server as it stood after that set-up: restore() forgets what the
// server keeps in memory across requests (the login keys read, the addresses' sign-in
// attempts) and copies back,
// from a snapshot in an in-memory database, only the tables the last input changed (seen by an
// update hook on the writer connection; anything another connection committed brings back
// every table). An input that changed nothing costs one pragma. The copying runs on a
// connection of its own, with prepared statements and foreign keys off (no checks while rows
// are swapped back): switching that pragma on the server's writer would make it prepare all
// its statements again after every input. A Round restores before and after its input, so
// what an input leaves behind is freed within it (the fuzzer counts mallocs against frees
// per input, and runs an input again and scans the heap for leaks when they differ).
// The writer does not wait for the disk on commits: a crash of the fuzz process loses
// nothing anybody needs.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Server.h"
#include "crypto/PasswordHash.h"
#include "core/Log.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "storage/SqliteDatabase.h"
#include "storage/WriteQueue.h"
#include "web/SignInGuard.h"
#include "web/WebApi.h"

namespace fuzzing {

struct FuzzPlayer {
    std::int64_t id = 0;
    std::string key;
    std::int64_t medal = 0, gift = 0, spin = 0;  // as set up
};

class FuzzServer {
public:
    static FuzzServer& instance() {
        static FuzzServer fuzz;
        return fuzz;
    }
    static server::Server& get() { return *instance().server_; }

    const std::vector<FuzzPlayer>& players() const { return players_; }

    // Puts back every table the previous input changed.
    void restore() {
        server_->store().forgetKeys();
        server_->api().signInGuard().forgetAddresses();
        server::DatabasePool::WriteLease writer = server_->store().pool().write(0);
        if (dataVersion(handle(*writer)) != version_) dirty_.insert(tables_.begin(), tables_.end());
        if (dirty_.empty()) return;
        dirty_.insert("sqlite_sequence");
        step(begin_);
        for (const std::string& table : dirty_) {
            auto it = copyBack_.find(table);
            if (it == copyBack_.end()) continue;
            step(it->second.first);
            step(it->second.second);
        }
        step(commit_);
        dirty_.clear();
        version_ = dataVersion(handle(*writer));  // the restorer's commit shows there too
    }

    // True when every player's balances are back at their set-up values (checked after
    // restore(), so an input's result never depends on the inputs before it).
    bool pristine() {
        for (const FuzzPlayer& p : players_) {
            auto now = server_->store().get(p.id);
            if (!now || now->medal != p.medal || now->gift != p.gift || now->spin != p.spin) return false;
        }
        return true;
    }

    // One input's span: starts from the set-up state (checked) and leaves it behind again.
    class Round {
    public:
        Round() : fuzz_(instance()) {
            fuzz_.restore();
            if (!fuzz_.pristine()) std::abort();
        }
        ~Round() { fuzz_.restore(); }
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;
        FuzzServer& fuzz() { return fuzz_; }

    private:
        FuzzServer& fuzz_;
    };

private:
    FuzzServer() {
        Log::setLevel(Log::Level::Off);
        // Memory-backed when there is one: every request commits a transaction.
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                  : std::filesystem::temp_directory_path();
        dir_ = base / ("bw-fuzz-server-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        server::ServerConfig c;
        c.httpHost = "127.0.0.1";
        c.httpPort = 0;
        c.gameHosts = {{"127.0.0.1", 0}};
        c.dataDir = dir_.string();
        c.contentDir = BRINEWICK_SOURCE_DIR "/content";
        c.tablesDir = BRINEWICK_SOURCE_DIR "/content/tables";
        c.catalogueDir = (dir_ / "catalogue").string();
        c.passwordIterations = 1;
        c.seed = 99;
        server_ = std::make_unique<server::Server>(c, [] { return std::int64_t{1790000000}; });
        std::string error;
        if (!server_->start(error)) {
            std::fprintf(stderr, "fuzz server did not start: %s\n", error.c_str());
            std::abort();
        }
        setUp();
        snapshot();
    }
    ~FuzzServer() {
        for (auto& [table, statements] : copyBack_) {
            sqlite3_finalize(statements.first);
            sqlite3_finalize(statements.second);
        }
        sqlite3_finalize(begin_);
        sqlite3_finalize(commit_);
        sqlite3_finalize(versionOf_);
        if (restorer_) sqlite3_close(restorer_);
        server_->stop();
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void setUp() {
        server::PlayerStore& store = server_->store();
        for (int i = 1; i <= 3; ++i) {
            FuzzPlayer p;
            const std::string account = "fuzzer" + std::to_string(i);
            auto id = store.createAccount(account, server_->hasher().hash("pass-" + account), "f@example.invalid", 1790000000);
            if (!id) std::abort();
            p.id = *id;
            p.key = "fuzzkey-" + std::to_string(i) + "-0123456789";
            store.setLoginKey(p.id, p.key, "127.0.0.1");
            store.writes().run([&](server::Database& db) { server::PlayerStore::credit(db, p.id, 0, 50000); });
            players_.push_back(p);
        }
        const FuzzPlayer &a = players_[0], &b = players_[1];
        server::WebApi& api = server_->api();
        api.call("RequestFriend.php", {{"uniqid", a.id}, {"loginkey", a.key}, {"fruid", b.id}});
        api.call("AddFriend.php", {{"uniqid", b.id}, {"loginkey", b.key}, {"fruid", a.id}});
        for (FuzzPlayer& p : players_) {
            auto now = store.get(p.id);
            if (!now) std::abort();
            p.medal = now->medal;
            p.gift = now->gift;
            p.spin = now->spin;
        }
    }

    static sqlite3* handle(server::Database& db) { return static_cast<server::SqliteDatabase&>(db).handle(); }

    static void run(sqlite3* db, const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::fprintf(stderr, "fuzz reset failed: %s: %s\n", sql.c_str(), message ? message : "?");
            std::abort();
        }
    }

    std::int64_t dataVersion(sqlite3* db) {
        if (!versionOf_) versionOf_ = prepare(db, "PRAGMA main.data_version");
        std::int64_t v = sqlite3_step(versionOf_) == SQLITE_ROW ? sqlite3_column_int64(versionOf_, 0) : -1;
        sqlite3_reset(versionOf_);
        return v;
    }

    static sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "fuzz reset cannot prepare %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
            std::abort();
        }
        return s;
    }

    void step(sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE) {
            std::fprintf(stderr, "fuzz reset failed: %s: %s\n", sqlite3_sql(s), sqlite3_errmsg(restorer_));
            std::abort();
        }
        sqlite3_reset(s);
    }

    void snapshot() {
        server::DatabasePool::WriteLease writer = server_->store().pool().write(0);
        sqlite3* db = handle(*writer);
        run(db, "PRAGMA synchronous=OFF");
        if (sqlite3_open_v2(server_->store().pool().path().c_str(), &restorer_, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK) {
            std::fprintf(stderr, "fuzz reset cannot open the database\n");
            std::abort();
        }
        sqlite3_busy_timeout(restorer_, 10000);
        run(restorer_, "PRAGMA foreign_keys=OFF");
        run(restorer_, "ATTACH DATABASE ':memory:' AS snap");
        sqlite3_stmt* s = prepare(restorer_, "SELECT name FROM main.sqlite_master WHERE type='table'");
        while (sqlite3_step(s) == SQLITE_ROW)
            tables_.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        for (const std::string& t : tables_) {
            const std::string copy = "snap.\"copy_" + t + "\"";  // "sqlite_" names are reserved
            run(restorer_, "CREATE TABLE " + copy + " AS SELECT * FROM main.\"" + t + "\"");
            copyBack_[t] = {prepare(restorer_, "DELETE FROM main.\"" + t + "\""),
                            prepare(restorer_, "INSERT INTO main.\"" + t + "\" SELECT * FROM " + copy)};
        }
        begin_ = prepare(restorer_, "BEGIN IMMEDIATE");
        commit_ = prepare(restorer_, "COMMIT");
        sqlite3_update_hook(
            db,
            [](void* self, int, const char* database, const char* table, sqlite3_int64) {
                if (std::string(database) == "main") static_cast<FuzzServer*>(self)->dirty_.insert(table);
            },
            this);
        version_ = dataVersion(db);
    }

    std::filesystem::path dir_;
    std::unique_ptr<server::Server> server_;
    std::vector<FuzzPlayer> players_;
    std::vector<std::string> tables_;
    sqlite3* restorer_ = nullptr;  // the connection that copies the snapshot back
    std::map<std::string, std::pair<sqlite3_stmt*, sqlite3_stmt*>> copyBack_;  // delete, insert
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* versionOf_ = nullptr;  // on the writer connection
    std::set<std::string> dirty_;
    std::int64_t version_ = 0;
};

}  // namespace fuzzing
