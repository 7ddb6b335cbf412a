// Spins per second and answer latency of one server with 50 connections on loopback.
// Bounded: each connection plays a fixed number of spins, then everything stops.
//   bench_server_load [connections] [spins each] [inproc]
// The clients run in a child process (as real clients would: their threads do not share the
// server's process); "inproc" keeps them in the server's process instead.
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
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "Server.h"
#include "crypto/Envelope.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "storage/PlayerStore.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    void send(const GameMessages::MessageBuffer& m) {
        auto frame = GameMessages::frameClient(Global::Compress(m.bytes()));
        [[maybe_unused]] auto n = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    }
    // Waits for a message of `type`; false after 5 s.
    bool wait(std::int32_t type) {
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            GameMessages::Bytes payload;
            while (cutter.pop(payload) == GameMessages::FrameCutter::Status::Frame) {
                auto msg = Global::Decompress(payload);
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

// The web listener set up as the server sets it up, answering every POST to "/fixed" with
// one fixed body: what the listener alone costs per request.
struct ReferenceWeb {
    server::HttpListener http;
    int port = 0;
    ReferenceWeb(const server::ServerConfig& cfg, std::string body) : http(server::webListenerSettings(cfg)) {
        http.post("/fixed", [body](const server::HttpRequest&, server::HttpResponse& res) { res.set(body, "text/plain"); });
        std::string error;
        if (!http.bind("127.0.0.1", 0, error) || !http.start(error)) std::fprintf(stderr, "reference: %s\n", error.c_str());
        port = http.port();
    }
    void stop() { http.stop(); }
};

// `each` counter polls from each of `clients` kept-alive clients against `port`; prints one line.
void webRound(const char* label, int port, const char* path, int clients, int each, const std::vector<std::int64_t>& ids,
              server::Server& srv, std::atomic<int>& failures) {
    std::vector<std::vector<double>> wlat(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    auto w0 = Clock::now();
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client cli("127.0.0.1", port);
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            std::string body = "{\"uniqid\":\"" + std::to_string(ids[static_cast<std::size_t>(i)]) + "\",\"loginkey\":\"LOADKEY" +
                               std::to_string(i) + "\"}";
            httplib::Params params{{"json", srv.envelope().seal(body)}};
            for (int n = 0; n < each; ++n) {
                auto s = Clock::now();
                auto res = cli.Post(path, params);
                if (!res || res->status != 200) {
                    if (failures++ == 0)
                        std::fprintf(stderr, "%s request failed: %s\n", label,
                                     res ? std::to_string(res->status).c_str() : httplib::to_string(res.error()).c_str());
                    return;
                }
                wlat[static_cast<std::size_t>(i)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - s).count());
            }
        });
    }
    for (auto& t : threads) t.join();
    double wsecs = std::chrono::duration<double>(Clock::now() - w0).count();
    std::vector<double> wall;
    for (auto& v : wlat) wall.insert(wall.end(), v.begin(), v.end());
    std::sort(wall.begin(), wall.end());
    auto wpct = [&](double p) { return wall.empty() ? 0.0 : wall[static_cast<std::size_t>(p * static_cast<double>(wall.size() - 1))]; };
    std::printf("%s: %zu requests from %d clients in %.2f s: %.0f requests/s, p50 %.2f ms, p99 %.2f ms; failures %d\n", label,
                wall.size(), clients, wsecs, wall.size() / wsecs, wpct(0.5), wpct(0.99), failures.load());
}

int main(int argc, char** argv) {
    server::tuneAllocator();
    const int connections = argc > 1 ? std::atoi(argv[1]) : 50;
    const int spinsEach = argc > 2 ? std::atoi(argv[2]) : 400;
    auto dir = std::filesystem::temp_directory_path() / ("bw-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    server::ServerConfig cfg;
    cfg.httpPort = 0;
    cfg.gameHosts = {{"127.0.0.1", 0}, {"127.0.0.2", 0}, {"127.0.0.3", 0}};
    cfg.dataDir = dir.string();
    cfg.contentDir = std::string(BRINEWICK_SOURCE_DIR) + "/content";
    cfg.tablesDir = cfg.contentDir + "/tables";
    cfg.catalogueDir = dir.string() + "/none";
    cfg.passwordIterations = 1000;
    cfg.seed = 99;
    cfg.bigWinNotice = 1LL << 60;
    // Every client comes from this one address.
    cfg.maxWebConnectionsPerAddress = std::max(cfg.maxWebConnectionsPerAddress, connections + 8);
    cfg.maxWebConnections = std::max(cfg.maxWebConnections, connections + 8);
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
    // The reference web listener: the server's listener settings, a fixed answer, no work.
    ReferenceWeb reference(cfg, srv.envelope().seal(R"({"code":"S0","smscnt":"0","giftcnt":"0"})"));
    const bool inproc = argc > 3 && std::string(argv[3]) == "inproc";
    pid_t child = inproc ? 0 : ::fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child > 0) {
        // The server's process: serve until the clients are done, then stop.
        int status = 0;
        ::waitpid(child, &status, 0);
        reference.stop();
        srv.stop();
        std::filesystem::remove_all(dir);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    // From here on: the clients (the child has none of the server's threads, only its
    // ports, ids and envelope key, which it reads and never changes).
    std::vector<std::vector<double>> lat(static_cast<std::size_t>(connections));
    std::atomic<int> failures{0};
    auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < connections; ++i) {
        threads.emplace_back([&, i] {
            Conn c;
            if (!c.open(srv.gameEndpoints()[static_cast<std::size_t>(i) % srv.gameEndpoints().size()])) {
                ++failures;
                return;
            }
            GameMessages::MessageBuffer m;
            GameMessages::buildGetUserData(m, ids[static_cast<std::size_t>(i)], 0);
            c.send(m);
            if (!c.wait(GameMessages::GET_USERDATA)) {
                ++failures;
                return;
            }
            std::string key = "LOADKEY" + std::to_string(i);
            GameMessages::MessageBuffer spin, take;
            GameMessages::buildKeyedRequest(spin, GameMessages::WHEEL_SPIN, key);
            GameMessages::buildKeyedRequest(take, GameMessages::TAKE, key);
            for (int n = 0; n < spinsEach; ++n) {
                auto s = Clock::now();
                c.send(spin);
                if (!c.wait(GameMessages::WHEEL_SPIN)) {
                    ++failures;
                    return;
                }
                lat[static_cast<std::size_t>(i)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - s).count());
                c.send(take);
                if (!c.wait(GameMessages::TAKE)) {
                    ++failures;
                    return;
                }
            }
        });
    }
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

    // Web API: the lobby's counter poll, enciphered both ways, from as many clients; beside
    // it the same listener with the same settings answering a fixed body of the same
    // size (the reference), the two interleaved so both see the same machine.
    const int webEach = spinsEach / 2;
    for (int round = 0; round < 2; ++round) {
        webRound("web API", srv.httpPort(), "/Brinewick/GetSmsGiftCnt.php", connections, webEach, ids, srv, failures);
        webRound("web reference", reference.port, "/fixed", connections, webEach, ids, srv, failures);
    }
    std::fflush(stdout);
    if (!inproc) ::_exit(failures.load() == 0 ? 0 : 1);  // the parent stops the server
    reference.stop();
    srv.stop();
    std::filesystem::remove_all(dir);
    return failures.load() == 0 ? 0 : 1;
}
