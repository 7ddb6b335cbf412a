// Requests per second and latency of the web API's counter poll (enciphered both ways, the
// caller's key checked, the counters read) from kept-alive clients on loopback, beside the
// same HTTP library started with the same settings answering a fixed body of the same size:
// what the library alone costs per request. The two run in interleaved rounds so both see
// the same machine; each round prints one line.
//   bench_web_load [clients] [requests per client and round] [rounds] [api|reference|listener]
// "api" or "reference" runs only those rounds (for profiling); "listener" adds rounds of
// the server's own listener answering the fixed body (what the listener adds to the library).
// The clients run in a child process, as real clients would.
#include <microhttpd.h>
#include <netinet/in.h>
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

#include "BenchServerConfig.h"
#include "Server.h"
#include "crypto/Envelope.h"
#include "storage/PlayerStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// The library answering every request with one fixed body, started with the flags and
// options the server's HttpListener gives it (thread pool, limits, time-outs).
class FixedBodyReference {
public:
    FixedBodyReference(const server::HttpListener::Settings& settings, int connectionCap, std::string body)
        : body_(std::move(body)) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        daemon_ = MHD_start_daemon(
            MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_TURBO, 0, nullptr, nullptr, &onRequest, this,
            MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&at),
            MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(std::clamp(settings.threads, 1, 64)),
            MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(connectionCap),
            MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(std::max(1, settings.maxConnectionsPerAddress)),
            MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(std::max(1, settings.idleSeconds)),
            MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u, MHD_OPTION_END);
        if (const MHD_DaemonInfo* info = daemon_ ? MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT) : nullptr)
            port_ = info->port;
    }
    ~FixedBodyReference() { stop(); }
    void stop() {
        if (daemon_) MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
    int port() const { return port_; }

private:
    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char*, const char*, const char*, const char*,
                                std::size_t* size, void** context) {
        if (!*context) {  // the headers: the body follows
            *context = connection;
            return MHD_YES;
        }
        if (*size) {  // a piece of the body, read and dropped
            *size = 0;
            return MHD_YES;
        }
        auto& self = *static_cast<FixedBodyReference*>(cls);
        MHD_Response* r = MHD_create_response_from_buffer(self.body_.size(), self.body_.data(), MHD_RESPMEM_PERSISTENT);
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
        const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, r);
        MHD_destroy_response(r);
        return queued;
    }

    std::string body_;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;
};

struct Round {
    double requestsPerSecond = 0;
    double p50 = 0, p99 = 0;
};

// `each` counter polls from each of `clients` kept-alive clients against `port`; prints one line.
Round webRound(const char* label, int port, const char* path, const std::vector<std::string>& bodies, int each,
               std::atomic<int>& failures) {
    const int clients = static_cast<int>(bodies.size());
    std::vector<std::vector<double>> lat(bodies.size());
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client cli("127.0.0.1", port);
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            auto& mine = lat[static_cast<std::size_t>(i)];
            mine.reserve(static_cast<std::size_t>(each));
            for (int n = 0; n < each; ++n) {
                const auto s = Clock::now();
                auto res = cli.Post(path, bodies[static_cast<std::size_t>(i)], "application/x-www-form-urlencoded");
                if (!res || res->status != 200) {
                    if (failures++ == 0)
                        std::fprintf(stderr, "%s request failed: %s\n", label,
                                     res ? std::to_string(res->status).c_str() : httplib::to_string(res.error()).c_str());
                    return;
                }
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - s).count());
            }
        });
    }
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (auto& v : lat) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) { return all.empty() ? 0.0 : all[static_cast<std::size_t>(p * static_cast<double>(all.size() - 1))]; };
    Round r{static_cast<double>(all.size()) / seconds, pct(0.5), pct(0.99)};
    std::printf("%s: %zu requests from %d clients in %.2f s: %.0f requests/s, p50 %.2f ms, p99 %.2f ms; failures %d\n", label,
                all.size(), clients, seconds, r.requestsPerSecond, r.p50, r.p99, failures.load());
    std::fflush(stdout);
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[(v.size() - 1) / 2];
}

}  // namespace

int main(int argc, char** argv) {
    server::tuneAllocator();
    const int clients = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int each = argc > 2 ? std::max(1, std::atoi(argv[2])) : 400;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::string only = argc > 4 ? argv[4] : "";
    const bool apiOnly = only == "api", referenceOnly = only == "reference";
    const bool withListener = only == "listener";
    auto dir = std::filesystem::temp_directory_path() / ("bw-webload-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    server::ServerConfig cfg = benchServerConfig(dir);
    cfg.gameHosts = {{"127.0.0.1", 0}};
    // Every client comes from this one address.
    cfg.maxWebConnectionsPerAddress = std::max(cfg.maxWebConnectionsPerAddress, clients + 8);
    cfg.maxWebConnections = std::max(cfg.maxWebConnections, clients + 8);
    server::Server srv(cfg);
    std::string error;
    if (!srv.start(error)) {
        std::fprintf(stderr, "server did not start: %s\n", error.c_str());
        return 1;
    }
    // One signed-in player per client; each client's sealed request, form-encoded once.
    std::vector<std::string> bodies;
    for (int i = 0; i < clients; ++i) {
        const std::string key = "WEBKEY" + std::to_string(i);
        auto id = srv.store().createAccount("web" + std::to_string(i), "x", "w@x.com", 0);
        srv.store().setLoginKey(*id, key, "127.0.0.1");
        const std::string plain = R"({"uniqid":")" + std::to_string(*id) + R"(","loginkey":")" + key + R"("})";
        bodies.push_back("json=" + httplib::detail::encode_query_param(srv.envelope().seal(plain)));
    }
    // The reference answers a body as long as the server's answer to the poll.
    const server::HttpListener::Settings settings = server::webListenerSettings(cfg);
    FixedBodyReference reference(settings, server::HttpListener::capFor(settings.maxConnections, 0),
                                 srv.envelope().seal(R"({"code":"S0","smscnt":"0","giftcnt":"0","givewaywait":"0"})"));
    if (!reference.port()) {
        std::fprintf(stderr, "the reference listener did not start\n");
        return 1;
    }
    server::HttpListener listener(settings);
    if (withListener) {
        const std::string fixed = srv.envelope().seal(R"({"code":"S0","smscnt":"0","giftcnt":"0","givewaywait":"0"})");
        listener.post("/fixed", [fixed](const server::HttpRequest&, server::HttpResponse& res) { res.set(fixed, "text/plain"); });
        if (!listener.bind("127.0.0.1", 0, error) || !listener.start(error)) {
            std::fprintf(stderr, "the listener did not start: %s\n", error.c_str());
            return 1;
        }
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child > 0) {
        // The server's process: serve until the clients are done, then stop.
        int status = 0;
        ::waitpid(child, &status, 0);
        reference.stop();
        listener.stop();
        srv.stop();
        std::filesystem::remove_all(dir);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    // The clients (the child has none of the server's threads, only its ports and bodies).
    std::atomic<int> failures{0};
    std::vector<double> apiRate, refRate, apiP99, refP99;
    webRound("warm-up", referenceOnly ? reference.port() : srv.httpPort(), "/Brinewick/GetSmsGiftCnt.php", bodies,
             std::max(1, each / 4), failures);
    for (int r = 0; r < rounds && failures == 0; ++r) {
        if (!referenceOnly) {
            const Round api = webRound("web API", srv.httpPort(), "/Brinewick/GetSmsGiftCnt.php", bodies, each, failures);
            apiRate.push_back(api.requestsPerSecond), apiP99.push_back(api.p99);
        }
        if (apiOnly) continue;
        const Round ref = webRound("web reference", reference.port(), "/fixed", bodies, each, failures);
        refRate.push_back(ref.requestsPerSecond), refP99.push_back(ref.p99);
        if (withListener) webRound("listener, fixed body", listener.port(), "/fixed", bodies, each, failures);
    }
    const double rate = median(apiRate), ref = median(refRate);
    std::printf("median of %zu rounds: web API %.0f requests/s, p99 %.2f ms; reference %.0f requests/s, p99 %.2f ms; "
                "ratio %.2f, p99 ratio %.2f\n",
                apiRate.size(), rate, median(apiP99), ref, median(refP99), ref > 0 ? rate / ref : 0.0,
                median(refP99) > 0 ? median(apiP99) / median(refP99) : 0.0);
    std::fflush(stdout);
    ::_exit(failures.load() == 0 ? 0 : 1);  // the parent stops the server
}
