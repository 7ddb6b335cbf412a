// Spins per second and answer latency of one server with 50 connections on loopback.
// Bounded: each connection plays a fixed number of spins, then everything stops.
//   bench_server_load [connections] [spins each] [inproc] [trace=FILE]
// The clients run in a child process (as real clients would: their threads do not share the
// server's process); "inproc" keeps them in the server's process instead.
// "trace=FILE" writes each request (connection, spin or take, send time and latency in
// steady-clock nanoseconds) to FILE and the writer's batches and checkpoints to FILE.writer
// (see WriteTrace), so slow answers can be lined up with what the writer did meanwhile
// (bench/server/load-trace FILE prints that).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "BenchServerConfig.h"
#include "Server.h"
#include "core/BZip2Scratch.h"
#include "crypto/Envelope.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "storage/WriteTrace.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t nanos(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// One request as the trace records it.
struct Sent {
    std::int64_t sentNs;
    std::int64_t latencyNs;
    bool take;
};

struct Conn {
    int fd = -1;
    GameMessages::FrameCutter cutter{GameMessages::FrameCutter::Kind::ServerFrames};

    bool open(const server::HostPort& ep) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(ep.port));
        ::inet_pton(AF_INET, ep.host.c_str(), &a.sin_addr);
        return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    void send(const GameMessages::MessageBuffer& m) { send(frame(m)); }
    void send(const std::vector<std::uint8_t>& frame) {
        [[maybe_unused]] auto n = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    }
    static std::vector<std::uint8_t> frame(const GameMessages::MessageBuffer& m) {
        return GameMessages::frameClient(Global::Compress(m.bytes()));
    }
    // Waits for a message of `type`; false after 5 s.
    bool wait(std::int32_t type) {
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            GameMessages::Bytes payload;
            while (cutter.pop(payload) == GameMessages::FrameCutter::Status::Frame) {
                // The decompressor's tables kept per client thread, as the game client keeps them.
                thread_local BZip2Scratch scratch;
                thread_local std::vector<std::uint8_t> msg;
                GameMessages::decompressInto(payload, msg, 64 * 1024, &scratch);
                auto t = GameMessages::peekType(msg);
                if (t && *t == type) return true;
            }
            pollfd p{fd, POLLIN, 0};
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

}  // namespace

int main(int argc, char** argv) {
    server::tuneAllocator();
    const int connections = argc > 1 ? std::atoi(argv[1]) : 50;
    const int spinsEach = argc > 2 ? std::atoi(argv[2]) : 400;
    bool inproc = false;
    std::string tracePath;
    for (int a = 3; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "inproc") inproc = true;
        else if (arg.rfind("trace=", 0) == 0) tracePath = arg.substr(6);
        else {
            std::fprintf(stderr, "unknown option '%s' (inproc, trace=FILE)\n", arg.c_str());
            return 2;
        }
    }
    auto dir = std::filesystem::temp_directory_path() / ("bw-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    server::ServerConfig cfg = benchServerConfig(dir);
    cfg.gameHosts = {{"127.0.0.1", 0}, {"127.0.0.2", 0}, {"127.0.0.3", 0}};
    cfg.bigWinNotice = 1LL << 60;
    // Every client here comes from one address: the per-address caps must not refuse them.
    cfg.maxGameConnectionsPerAddress = std::max(cfg.maxGameConnectionsPerAddress, connections);
    cfg.maxGameConnections = std::max(cfg.maxGameConnections, connections);
    server::Server srv(cfg);
    std::string error;
    if (!srv.start(error)) {
        std::fprintf(stderr, "server did not start: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::int64_t> ids;
    for (int i = 0; i < connections; ++i) {
        auto id = srv.store().createAccount("load" + std::to_string(i), "x", "l@x.com", 0);
        srv.store().setLoginKey(*id, "LOADKEY" + std::to_string(i), "127.0.0.1");
        srv.store().setBalances(*id, 100LL * spinsEach, 0, 0);
        ids.push_back(*id);
    }
    if (!tracePath.empty()) srv.store().writes().startTrace();
    // Writes the writer's side of the trace once the clients are done.
    auto writeWriterTrace = [&] {
        if (tracePath.empty()) return;
        if (std::FILE* f = std::fopen((tracePath + ".writer").c_str(), "w")) {
            server::WriteTrace::print(f, srv.store().writes().startTrace().events());
            std::fclose(f);
        }
    };
    pid_t child = inproc ? 0 : ::fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child > 0) {
        // The server's process: serve until the clients are done, then stop.
        const auto served = Clock::now();
        int status = 0;
        ::waitpid(child, &status, 0);
        // The writer's batches: how many requests share a commit, and how much of the time
        // the database was at work.
        const auto w = srv.store().writes().stats();
        std::printf("writer: %llu batches, %.1f operations each, busy %.2f s of %.2f s\n",
                    static_cast<unsigned long long>(w.batches),
                    w.batches ? static_cast<double>(w.operations) / static_cast<double>(w.batches) : 0.0,
                    static_cast<double>(w.busyMicros) / 1e6, std::chrono::duration<double>(Clock::now() - served).count());
        writeWriterTrace();
        srv.stop();
        std::filesystem::remove_all(dir);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    // From here on: the clients (the child has none of the server's threads, only its
    // ports, ids and envelope key, which it reads and never changes).
    std::vector<std::vector<double>> lat(static_cast<std::size_t>(connections));
    std::vector<std::vector<Sent>> sent(tracePath.empty() ? 0 : static_cast<std::size_t>(connections));
    for (auto& v : sent) v.reserve(2 * static_cast<std::size_t>(spinsEach));
    std::atomic<int> failures{0};
    // The clock starts once every connection is open and signed in, so the figures are those
    // of the spins alone, not of starting a thousand client threads and their sign-ins.
    std::latch ready(connections);
    std::latch go(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < connections; ++i) {
        threads.emplace_back([&, i] {
            Conn c;
            bool in = c.open(srv.gameEndpoints()[static_cast<std::size_t>(i) % srv.gameEndpoints().size()]);
            if (in) {
                GameMessages::MessageBuffer m;
                GameMessages::buildGetUserData(m, ids[static_cast<std::size_t>(i)], 0);
                c.send(m);
                in = c.wait(GameMessages::GET_USERDATA);
            }
            ready.count_down();
            if (!in) {
                ++failures;
                return;
            }
            go.wait();
            std::string key = "LOADKEY" + std::to_string(i);
            // The same two requests each time: framed once, so the clients' own compressing
            // stays off the cores they share with the server.
            GameMessages::MessageBuffer request;
            GameMessages::buildKeyedRequest(request, GameMessages::WHEEL_SPIN, key);
            const auto spin = Conn::frame(request);
            GameMessages::buildKeyedRequest(request, GameMessages::TAKE, key);
            const auto take = Conn::frame(request);
            auto& mine = lat[static_cast<std::size_t>(i)];
            mine.reserve(static_cast<std::size_t>(spinsEach));
            std::vector<Sent>* traced = sent.empty() ? nullptr : &sent[static_cast<std::size_t>(i)];
            for (int n = 0; n < spinsEach; ++n) {
                auto s = Clock::now();
                c.send(spin);
                if (!c.wait(GameMessages::WHEEL_SPIN)) {
                    ++failures;
                    return;
                }
                auto t = Clock::now();
                mine.push_back(std::chrono::duration<double, std::milli>(t - s).count());
                c.send(take);
                if (!c.wait(GameMessages::TAKE)) {
                    ++failures;
                    return;
                }
                if (traced) {
                    traced->push_back({nanos(s), nanos(t) - nanos(s), false});
                    traced->push_back({nanos(t), nanos(Clock::now()) - nanos(t), true});
                }
            }
        });
    }
    ready.wait();
    const auto t0 = Clock::now();
    go.count_down();
    for (auto& t : threads) t.join();
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    std::vector<double> all;
    for (auto& v : lat) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) { return all.empty() ? 0.0 : all[static_cast<std::size_t>(p * static_cast<double>(all.size() - 1))]; };
    std::printf("%d connections, %zu spins (+ as many takes) in %.2f s: %.0f spins/s, %.0f requests/s\n", connections,
                all.size(), secs, all.size() / secs, 2.0 * all.size() / secs);
    std::printf("spin answer latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms; failures %d\n", pct(0.5), pct(0.99),
                all.empty() ? 0.0 : all.back(), failures.load());

    if (!tracePath.empty()) {
        // "start NS" once, then "connection spin|take sentNs latencyNs" per request.
        if (std::FILE* f = std::fopen(tracePath.c_str(), "w")) {
            std::fprintf(f, "start %lld\n", static_cast<long long>(nanos(t0)));
            for (std::size_t i = 0; i < sent.size(); ++i)
                for (const Sent& r : sent[i])
                    std::fprintf(f, "%zu %s %lld %lld\n", i, r.take ? "take" : "spin", static_cast<long long>(r.sentNs),
                                 static_cast<long long>(r.latencyNs));
            std::fclose(f);
        }
        if (inproc) writeWriterTrace();
    }
    std::fflush(stdout);
    if (!inproc) ::_exit(failures.load() == 0 ? 0 : 1);  // the parent stops the server
    srv.stop();
    std::filesystem::remove_all(dir);
    return failures.load() == 0 ? 0 : 1;
}
