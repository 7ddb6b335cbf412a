// Spins per second and answer latency of N server processes on one database, beside the
// raw cost of the same SQL statements run straight against that database.
//   bench_cluster_load DATABASE PROCESSES CONNECTIONS SPINS_EACH   the servers, clients spread over them
//   bench_cluster_load DATABASE raw CONNECTIONS SPINS_EACH         the statements alone, one connection each
// A fifth argument sets each server's (and the raw store's) writer connections (--db-writers).
// BENCH_SERVER_CPUS ("8-9 10-11"): core sets the server processes are pinned to, in turn.
// DATABASE: a PostgreSQL URI or a SQLite file path. Prints one line each:
//   "servers N: C connections, S spins in T s: X spins/s, p99 P ms; failures F"
//   "raw: C connections, S spins in T s: X spins/s, p99 P ms"
// and then "cpu: this process A s, servers B s" (processor time, user and system).
// For a look at the tail (all off by default):
//   BENCH_REQUEST_LOG=FILE   every timed request: "spin|take CONNECTION PROCESS SENT LATENCY"
//                            (SENT: the monotonic clock in microseconds, LATENCY in microseconds)
//   BENCH_SERVER_TRACE=PATH  each server process writes its timing trace to PATH.N
//   BENCH_DB_SAMPLE=MS       every MS milliseconds, what the database's sessions wait on:
//                            "db SAMPLED EVENT:COUNT ..." into the request log (PostgreSQL)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Server.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "game/CycleHistory.h"
#include "game/GameRules.h"
#include "game/MachineTables.h"
#include "storage/Database.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

// Binds to port 0 on loopback so that the kernel picks a free port, then reads the number back.
// The parent thus knows each server's port before the server exists.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// One game client: open once, then alternate send and wait. The cutter keeps the bytes of an
// unfinished frame from one wait to the next, so it must live as long as the connection.
struct Conn {
    int fd = -1;
    GameMessages::FrameCutter cutter{GameMessages::FrameCutter::Kind::ServerFrames};
    bool open(int port) {
        // The servers have only just been forked and may not listen yet, so connecting is tried
        // for about 5 seconds (200 times 25 ms). Each try takes a new socket, as one whose connect
        // failed cannot portably be reused.
        for (int attempt = 0; attempt < 200; ++attempt) {
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            // Without TCP_NODELAY the kernel may hold back small requests to merge them, and that
            // delay would show up as server latency.
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
            ::close(fd);
            // Marks the descriptor as gone, so the destructor does not close a number that may by
            // then belong to another thread's socket.
            fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    void send(const GameMessages::MessageBuffer& m) {
        auto frame = GameMessages::frameClient(Global::Compress(m.bytes()));
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the whole bench. The result is ignored because the wait that follows
        // reports the failure.
        [[maybe_unused]] auto n = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    }
    // Reads until a message of the given type arrives and drops messages of other types on the
    // way. False means 10 seconds passed or the connection ended.
    bool wait(std::int32_t type) {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            GameMessages::Bytes payload;
            // Frames already buffered are used up before polling: one recv may have brought
            // several, and the socket need not become readable again for them.
            while (cutter.pop(payload) == GameMessages::FrameCutter::Status::Frame) {
                auto msg = Global::Decompress(payload);
                auto t = GameMessages::peekType(msg);
                if (t && *t == type) return true;
            }
            pollfd p{fd, POLLIN, 0};
            // The 100 ms limit brings a silent connection back to the deadline check.
            if (::poll(&p, 1, 100) <= 0) continue;
            std::uint8_t buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            cutter.append(GameMessages::Bytes(buf, static_cast<std::size_t>(n)));
        }
        return false;
    }
    ~Conn() {
        if (fd >= 0) ::close(fd);
    }
};

std::int64_t monotonicMicros(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// One timed request of a connection, for BENCH_REQUEST_LOG.
struct Sent {
    bool spin = true;
    std::int64_t at = 0;       // monotonic microseconds
    std::int64_t micros = 0;   // until the answer was read
};

// What the database's sessions wait on, sampled until `stop` (BENCH_DB_SAMPLE).
void sampleDatabase(const std::string& database, int everyMs, const std::atomic<bool>& stop, std::vector<std::string>& out) {
    try {
        auto db = server::Database::open(database);
        server::Statement& s = db->prepare(
            "SELECT replace(COALESCE(wait_event_type || '/' || wait_event, state, 'none'), ' ', '_'), count(*) "
            "FROM pg_stat_activity "
            "WHERE backend_type = 'client backend' AND pid <> pg_backend_pid() GROUP BY 1 ORDER BY 1");
        while (!stop.load()) {
            std::string line = "db " + std::to_string(monotonicMicros(Clock::now()));
            while (s.step()) line += " " + s.columnText(0) + ":" + std::to_string(s.columnInt(1));
            s.reset();
            out.push_back(std::move(line));
            std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "database samples: %s\n", e.what());
    }
}

double p99Of(std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[static_cast<std::size_t>(0.99 * static_cast<double>(v.size() - 1))];
}

// `processes` > 1: connection i is on process i % processes, and each process's p99 follows.
void report(const char* what, int connections, int processes, std::vector<std::vector<double>>& lat, double secs,
            int failures) {
    std::vector<double> all;
    std::vector<std::vector<double>> each(static_cast<std::size_t>(std::max(processes, 1)));
    for (std::size_t i = 0; i < lat.size(); ++i) {
        all.insert(all.end(), lat[i].begin(), lat[i].end());
        auto& mine = each[i % each.size()];
        mine.insert(mine.end(), lat[i].begin(), lat[i].end());
    }
    const std::size_t spins = all.size();
    std::printf("%s: %d connections, %zu spins in %.2f s: %.0f spins/s, p99 %.2f ms; failures %d", what, connections,
                spins, secs, static_cast<double>(spins) / secs, p99Of(all), failures);
    if (each.size() > 1) {
        std::printf("; each process's p99");
        for (auto& v : each) std::printf(" %.2f", p99Of(v));
        std::printf(" ms");
    }
    std::printf("\n");
    std::fflush(stdout);
}

server::ServerConfig benchConfig(const std::string& database, int gamePort, const std::filesystem::path& dir);

int writersOverride = 0;  // the fifth argument; 0: the server's default

// The cores of server process `index` from BENCH_SERVER_CPUS: sets such as "8-9 10-11"
// (each a list of cores and ranges), taken in turn. Empty: the caller's cores.
std::vector<int> serverCores(int index) {
    const char* env = std::getenv("BENCH_SERVER_CPUS");
    std::istringstream words(env ? env : "");
    std::vector<std::string> sets{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    std::vector<int> cores;
    if (sets.empty()) return cores;
    std::istringstream ranges(sets[static_cast<std::size_t>(index) % sets.size()]);
    for (std::string range; std::getline(ranges, range, ',');) {
        const std::size_t dash = range.find('-');
        const int lo = std::atoi(range.c_str());
        const int hi = dash == std::string::npos ? lo : std::atoi(range.c_str() + dash + 1);
        for (int core = std::max(lo, 0); core <= hi && core < CPU_SETSIZE; ++core) cores.push_back(core);
    }
    return cores;
}

// One server process on the database, serving until it is killed; on cores of its own when
// BENCH_SERVER_CPUS gives them, as a process on a host of its own would be.
pid_t startServer(const std::string& database, int gamePort, const std::filesystem::path& dir, int index) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (const std::vector<int> cores = serverCores(index); !cores.empty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int core : cores) CPU_SET(core, &set);
        if (::sched_setaffinity(0, sizeof set, &set) != 0) std::perror("server cores");
    }
    server::tuneAllocator();
    // SIGTERM ends it: taken here, before the server starts its threads, so they inherit the
    // mask and the signal waits for sigwait below.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, nullptr);
    server::Server srv(benchConfig(database, gamePort, dir));
    std::string error;
    if (!srv.start(error)) {
        std::fprintf(stderr, "server did not start: %s\n", error.c_str());
        ::_exit(1);
    }
    int signal = 0;
    sigwait(&term, &signal);
    // A traced server writes the rest of its trace as it stops.
    if (!srv.config().timingTrace.empty()) srv.stop();
    ::_exit(0);
}

// The server's configuration for the bench: one game listener on `gamePort`.
server::ServerConfig benchConfig(const std::string& database, int gamePort, const std::filesystem::path& dir) {
    server::ServerConfig cfg;
    cfg.httpPort = 0;
    cfg.gameHosts = {{"127.0.0.1", gamePort}};
    cfg.dataDir = dir.string();
    cfg.database = database;
    cfg.contentDir = std::string(BRINEWICK_SOURCE_DIR) + "/content";
    cfg.tablesDir = cfg.contentDir + "/tables";
    cfg.catalogueDir = dir.string() + "/none";
    cfg.seed = static_cast<std::uint64_t>(gamePort);
    cfg.bigWinNotice = 1LL << 60;
    // Every bench client connects from the loopback address.
    cfg.maxGameConnectionsPerAddress = cfg.maxGameConnections;
    if (writersOverride > 0) cfg.databaseWriters = writersOverride;
    if (const char* trace = std::getenv("BENCH_SERVER_TRACE"); trace && *trace && gamePort > 0)
        cfg.timingTrace = std::string(trace) + "." + dir.filename().string();
    return cfg;
}

// What one spin and one take of the game server (GameRequests.cpp) ask of the store, with
// the spin drawn by the same rules, straight from a thread of one's own: the same
// statements in the same transactions on the same connections' settings, without the
// game link. What the database itself can do for this load.
struct RawCycle {
    server::PlayerStore& store;
    server::CycleHistory& history;
    const server::GameRules& rules;

    void operator()(std::int64_t id, server::Rng& rng) const {
        const int room = 0;
        const std::int64_t stake = server::GameRules::stakeOf(room);
        server::GameRules::Spin s = rules.drawSpin(room, rng);
        const auto now = static_cast<std::int64_t>(std::time(nullptr));
        auto left = store.writes().run([&](server::Database& db) {
            auto left = store.spin(db, id, stake, s.win, s.rich);
            if (!left) return left;
            s.answer.spinCount = left->spin;
            s.answer.userGift = left->gift;
            const server::CycleHistory::Balances after{left->spin, left->medal, left->gift};
            const server::CycleHistory::Balances before{left->spin + stake, left->medal, left->gift - left->settled};
            history.spin(db, id, room, stake, s.answer, before, after, now);
            return left;
        });
        if (!left) throw std::runtime_error("out of spin credits");
        store.take(
            id,
            [&](server::Database& db, const server::PlayerStore::Taken& t) {
                if (t.paid > 0 && !t.cycleRecorded) history.take(db, id, t.paid, {t.spin, t.medal, t.gift});
            },
            s.win > 0, true);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_cluster_load DATABASE PROCESSES|raw CONNECTIONS SPINS_EACH [WRITERS]\n");
        return 2;
    }
    const std::string database = argv[1];
    const bool raw = std::string(argv[2]) == "raw";
    const int processes = raw ? 0 : std::max(1, std::atoi(argv[2]));
    const int connections = std::max(1, std::atoi(argv[3]));
    const int spinsEach = std::max(1, std::atoi(argv[4]));
    if (argc > 5) writersOverride = std::atoi(argv[5]);
    auto dir = std::filesystem::temp_directory_path() / ("bw-cluster-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    // The servers first: forked before this process starts any thread of its own.
    std::vector<int> ports;
    std::vector<pid_t> servers;
    if (!raw) {
        // One process creates and migrates the schema before the others start.
        { server::DatabasePool migrate(database, 1); }
        for (int i = 0; i < processes; ++i) {
            ports.push_back(freePort());
            servers.push_back(startServer(database, ports.back(), dir / ("p" + std::to_string(i)), i));
        }
    }
    int failures = 0;
    {
        server::DatabasePool pool(database, 2);
        server::PlayerStore store(pool);
        std::vector<std::int64_t> ids;
        const std::string tag = std::to_string(::getpid());
        for (int i = 0; i < connections; ++i) {
            auto id = store.createAccount("load" + tag + "-" + std::to_string(i), "x", "l@x.com", 0);
            store.setLoginKey(*id, "LOADKEY" + std::to_string(i), "127.0.0.1");
            store.setBalances(*id, 100LL * spinsEach + 100, 0, 0);
            ids.push_back(*id);
        }
        // Raw: the store of a server process (its writers too), a connection for each caller.
        std::optional<server::DatabasePool> rawPool;
        std::optional<server::PlayerStore> rawStore;
        std::optional<server::CycleHistory> rawHistory;
        server::MachineTables tables;
        std::optional<server::GameRules> rules;
        if (raw) {
            const server::ServerConfig cfg = benchConfig(database, 0, dir);
            std::string error;
            if (!tables.load(server::defaultTablesDir(cfg), server::defaultBeltFile(cfg), error)) {
                std::fprintf(stderr, "tables: %s\n", error.c_str());
                return 1;
            }
            rules.emplace(tables, cfg.rtp);
            rawPool.emplace(database, static_cast<std::size_t>(connections), static_cast<std::size_t>(cfg.databaseWriters));
            rawStore.emplace(*rawPool);
            rawHistory.emplace(*rawStore);
            // Every caller's connection open before the clock starts, as a server's would be.
            std::vector<server::DatabasePool::Lease> warm;
            for (int i = 0; i < connections; ++i) warm.push_back(rawPool->lease());
        }
        std::vector<std::vector<double>> lat(static_cast<std::size_t>(connections));
        const char* requestLog = std::getenv("BENCH_REQUEST_LOG");
        const bool logRequests = requestLog && *requestLog;
        std::vector<std::vector<Sent>> sent(static_cast<std::size_t>(connections));
        // Each timed request's send time and latency, kept when the request log is asked for.
        const auto keep = [&](std::size_t me, bool isSpin, Clock::time_point from, Clock::time_point to) {
            if (logRequests)
                sent[me].push_back({isSpin, monotonicMicros(from),
                                    std::chrono::duration_cast<std::chrono::microseconds>(to - from).count()});
        };
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        // Each caller signs in (and its server connection's database work warms up) before
        // the clock starts: the figures are of the steady load.
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        const auto start = [&] {
            ++ready;
            while (!go.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        };
        for (int i = 0; i < connections; ++i) {
            threads.emplace_back([&, i] {
                const auto me = static_cast<std::size_t>(i);
                if (raw) {
                    const RawCycle cycle{*rawStore, *rawHistory, *rules};
                    server::Rng rng(static_cast<std::uint64_t>(i) + 1);
                    start();
                    for (int n = 0; n < spinsEach; ++n) {
                        const auto s = Clock::now();
                        try {
                            cycle(ids[me], rng);
                        } catch (const std::exception&) {
                            ++failed;
                            continue;
                        }
                        const auto e = Clock::now();
                        lat[me].push_back(std::chrono::duration<double, std::milli>(e - s).count());
                        keep(me, true, s, e);
                    }
                    return;
                }
                Conn c;
                const std::string key = "LOADKEY" + std::to_string(i);
                GameMessages::MessageBuffer m, spin, take;
                GameMessages::buildGetUserData(m, ids[me], 0);
                GameMessages::buildKeyedRequest(spin, GameMessages::WHEEL_SPIN, key);
                GameMessages::buildKeyedRequest(take, GameMessages::TAKE, key);
                bool signedIn = c.open(ports[me % ports.size()]);
                if (signedIn) {
                    c.send(m);
                    signedIn = c.wait(GameMessages::GET_USERDATA);
                }
                // One untimed cycle (the players hold a spare spin's credits).
                if (signedIn) {
                    c.send(spin);
                    signedIn = c.wait(GameMessages::WHEEL_SPIN);
                }
                if (signedIn) {
                    c.send(take);
                    signedIn = c.wait(GameMessages::TAKE);
                }
                if (!signedIn) ++failed;
                start();
                if (!signedIn) return;
                for (int n = 0; n < spinsEach; ++n) {
                    const auto s = Clock::now();
                    c.send(spin);
                    if (!c.wait(GameMessages::WHEEL_SPIN)) {
                        ++failed;
                        return;
                    }
                    const auto answered = Clock::now();
                    lat[me].push_back(std::chrono::duration<double, std::milli>(answered - s).count());
                    keep(me, true, s, answered);
                    c.send(take);
                    if (!c.wait(GameMessages::TAKE)) {
                        ++failed;
                        return;
                    }
                    keep(me, false, answered, Clock::now());
                }
            });
        }
        while (ready.load() < connections) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::atomic<bool> sampled{false};
        std::vector<std::string> samples;
        std::thread sampler;
        if (const char* every = std::getenv("BENCH_DB_SAMPLE"); every && std::atoi(every) > 0 && logRequests &&
                                                                 pool.postgres())
            sampler = std::thread([&, ms = std::atoi(every)] { sampleDatabase(database, ms, sampled, samples); });
        const auto t0 = Clock::now();
        go = true;
        for (auto& t : threads) t.join();
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        sampled = true;
        if (sampler.joinable()) sampler.join();
        if (logRequests) {
            if (std::FILE* f = std::fopen(requestLog, "w")) {
                std::fprintf(f, "start %lld\n", static_cast<long long>(monotonicMicros(t0)));
                for (std::size_t i = 0; i < sent.size(); ++i)
                    for (const Sent& r : sent[i])
                        std::fprintf(f, "%s %zu %zu %lld %lld\n", r.spin ? "spin" : "take", i,
                                     ports.empty() ? 0 : i % ports.size(), static_cast<long long>(r.at),
                                     static_cast<long long>(r.micros));
                for (const std::string& line : samples) std::fprintf(f, "%s\n", line.c_str());
                std::fclose(f);
            }
        }
        failures = failed.load();
        const std::string what = raw ? std::string("raw") : "servers " + std::to_string(processes);
        report(what.c_str(), connections, processes, lat, secs, failures);
    }
    for (pid_t pid : servers) ::kill(pid, SIGTERM);
    // A few seconds to end (a traced one writes its trace), then they are killed.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (pid_t pid : servers) {
        while (::waitpid(pid, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The processor time of the run: this process (clients, or the raw callers) and the
    // server processes, reaped above.
    const auto seconds = [](int who) {
        rusage u{};
        ::getrusage(who, &u);
        const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
        return s(u.ru_utime) + s(u.ru_stime);
    };
    std::printf("cpu: this process %.2f s, servers %.2f s\n", seconds(RUSAGE_SELF), seconds(RUSAGE_CHILDREN));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return failures == 0 ? 0 : 1;
}
