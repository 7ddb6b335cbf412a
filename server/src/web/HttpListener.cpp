/*
 * Runs the HTTP side on libmicrohttpd: bind opens the socket, start launches the library's threads
 * and one accept thread, and stop ends them in reverse order. A connection goes from acceptLoop to
 * the library, which calls onRequest until the body is complete; dispatch then finds the route and
 * queue sends the answer. A PendingRequest carries a request's state between those calls, and a
 * ReadDeadlines watch goes with each connection. Routes are read without a lock, so they have to
 * be registered before start.
 */
#include "web/HttpListener.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "core/Log.h"
#include "web/HttpForm.h"
#include "web/ReadDeadlines.h"

namespace server {

namespace {

// One request between its headers and its answer.
struct PendingRequest {
    HttpRequest request;
    // Once set it stays set: the rest of the body is dropped and the answer is 413.
    bool tooLarge = false;
};

// Called once per query argument. One without "=" has a null value and is stored as empty text;
// MHD_YES asks for the next.
MHD_Result collectArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
    if (key && *key) static_cast<std::multimap<std::string, std::string>*>(cls)->emplace(key, value ? value : "");
    return MHD_YES;
}

// Gives the client's address without its port, or an empty string when the library has none or the
// family is neither IPv4 nor IPv6.
std::string addressOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* sa = info->client_addr;
    if (sa->sa_family == AF_INET) {
        // Dotted quad by hand: the library's formatter goes through printf on every request.
        const auto* b = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(sa)->sin_addr);
        std::string out;
        out.reserve(15);
        for (int i = 0; i < 4; ++i) {
            if (i) out.push_back('.');
            // The address is in network order, so the bytes already stand in reading order. Digits
            // are written without leading zeros: 105 gives "1", "0", "5", and 7 gives just "7".
            const unsigned v = b[i];
            if (v >= 100) out.push_back(static_cast<char>('0' + v / 100));
            if (v >= 10) out.push_back(static_cast<char>('0' + v / 10 % 10));
            out.push_back(static_cast<char>('0' + v % 10));
        }
        return out;
    }
    if (sa->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
    return text;
}

// Finds the watch that onConnection stored for this connection. It may be null, so callers test it
// first.
ReadDeadlines::Watch* watchOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ReadDeadlines::Watch*>(info->socket_context) : nullptr;
}

// The body is copied because the HttpResponse is a local of the caller and is gone before the
// library has sent it. Destroying the response drops our reference; a queued one stays alive until
// the library is done with it.
MHD_Result queue(MHD_Connection* connection, const HttpResponse& response) {
    MHD_Response* r = MHD_create_response_from_buffer(response.body.size(), const_cast<char*>(response.body.data()),
                                                      MHD_RESPMEM_MUST_COPY);
    if (!r) return MHD_NO;
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(response.status), r);
    MHD_destroy_response(r);
    return queued;
}

}  // namespace

// What exists while the listener runs. The library's callbacks and the accept thread hold a plain
// pointer to it, so it must be freed after both have ended, an order that stop() keeps.
struct HttpListener::Impl {
    HttpListener& owner;
    ReadDeadlines deadlines;
    MHD_Daemon* daemon = nullptr;
    // Stays -1 until start() hands the socket over; after that it is closed here and not by the
    // listener.
    int listenFd = -1;
    // An eventfd that stop() writes once. Nobody reads it, so it stays readable and ends
    // acceptLoop from either of its waits.
    int wakeFd = -1;
    std::thread acceptor;

    Impl(HttpListener& o, int deadlineSeconds, int perAddress) : owner(o), deadlines(deadlineSeconds, perAddress) {}
    // Closes the descriptors and nothing more: the accept thread has to be joined by now, since
    // destroying a joinable std::thread ends the process.
    ~Impl() {
        if (wakeFd >= 0) ::close(wakeFd);
        if (listenFd >= 0) ::close(listenFd);
    }

    // Accepts on one thread and hands each connection to the library's threads. Out of
    // descriptors, the pending connections stay queued and the listener waits a little
    // before trying again, instead of every polling thread waking to fail at once.
    void acceptLoop() {
        for (;;) {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            // An interrupted wait is no failure: it passes on to accept4, which finds nothing when
            // no client is waiting, and the loop waits again.
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
            // The stop signal is checked before accepting, so a steady stream of clients cannot
            // delay the shutdown.
            if (fds[1].revents) return;
            // Takes all waiting connections after one wake-up; the socket does not block, so an
            // empty queue ends the loop with EAGAIN.
            for (;;) {
                sockaddr_storage peer{};
                socklen_t len = sizeof peer;
                const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd >= 0) {
                    // The library closes it when it cannot take it (its caps, no memory).
                    MHD_add_connection(daemon, fd, reinterpret_cast<sockaddr*>(&peer), len);
                    continue;
                }
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Waits up to 100 ms on the wake signal alone. With listenFd in the set, poll
                    // would return at once for the clients still queued, and the loop would spin.
                    pollfd wake{wakeFd, POLLIN, 0};
                    if (::poll(&wake, 1, 100) > 0) return;
                }
                break;  // EAGAIN, or an aborted connection: back to waiting
            }
        }
    }

    // The library calls this several times per request: first with an empty context once the
    // headers are read, then for each piece of the body, and last with a size of 0, when the
    // answer is made.
    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                const char* /*version*/, const char* data, std::size_t* size, void** context) {
        auto& self = *static_cast<Impl*>(cls);
        const Settings& settings = self.owner.settings_;
        auto* pending = static_cast<PendingRequest*>(*context);
        if (!pending) {
            // The headers are in: the body (if any) follows in later calls.
            auto fresh = std::make_unique<PendingRequest>();
            HttpRequest& req = fresh->request;
            req.method = method;
            req.path = url;
            req.remoteAddr = addressOf(connection);
            if (const char* type = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE))
                req.contentType = type;
            MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collectArgument, &req.params);
            const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
            // A declared length over the limit is refused before any of the body is taken in. A
            // body without the header is caught by the count below.
            fresh->tooLarge = length && std::strtoull(length, nullptr, 10) > settings.maxBodyBytes;
            *context = fresh.release();  // freed when the request completes (onCompleted)
            if (static_cast<PendingRequest*>(*context)->tooLarge) return answerTooLarge(connection);
            return MHD_YES;
        }
        if (*size > 0) {
            // Pieces beyond the limit are still reported as consumed, by setting the size to 0, so
            // the request runs to its last call, where the 413 is sent.
            if (pending->request.body.size() + *size > settings.maxBodyBytes) pending->tooLarge = true;
            if (!pending->tooLarge) pending->request.body.append(data, *size);
            *size = 0;
            return MHD_YES;
        }
        if (pending->tooLarge) return answerTooLarge(connection);
        // Tells the watch that reading is over before the handler starts; onCompleted sets it back
        // to waiting for the next request.
        if (ReadDeadlines::Watch* watch = watchOf(connection)) watch->answering();
        HttpRequest& req = pending->request;
        // Compares the start of the header, so a trailing "; charset=utf-8" does no harm. Form
        // fields join the query arguments in params.
        if (req.contentType.rfind("application/x-www-form-urlencoded", 0) == 0)
            parseQuery(req.body, req.params);
        else if (req.isMultipart())
            parseMultipart(req.body, req.contentType, req.files);
        HttpResponse res;
        self.owner.dispatch(req, res);
        return queue(connection, res);
    }

    // Sends a 413 without a body, either straight after the headers or at the end of a body that
    // grew too long.
    static MHD_Result answerTooLarge(MHD_Connection* connection) {
        if (ReadDeadlines::Watch* watch = watchOf(connection)) watch->answering();
        HttpResponse res;
        res.status = 413;
        return queue(connection, res);
    }

    static void onCompleted(void*, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
        // Takes back the request that onRequest released and frees it on return, for broken-off
        // requests as well as answered ones. A context that is still null is harmless here.
        std::unique_ptr<PendingRequest> done(static_cast<PendingRequest*>(*context));
        *context = nullptr;
        if (ReadDeadlines::Watch* watch = watchOf(connection)) watch->awaiting();
    }

    // Ties a watch to the life of a connection: opened at its start, kept in the socket context
    // where watchOf finds it, and given back at its close.
    static void onConnection(void* cls, MHD_Connection* connection, void** socketContext, MHD_ConnectionNotificationCode code) {
        auto& self = *static_cast<Impl*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            *socketContext = info ? self.deadlines.opened(info->connect_fd, addressOf(connection)) : nullptr;
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            self.deadlines.closed(static_cast<ReadDeadlines::Watch*>(*socketContext));
            *socketContext = nullptr;
        }
    }
};

// A missing key and an empty value look the same here. For a repeated key this gives one of the
// values; the others have to be read from params.
std::string HttpRequest::param(const std::string& key) const {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

std::string HttpRequest::file(const std::string& name) const {
    auto it = files.find(name);
    return it == files.end() ? std::string() : it->second;
}

HttpListener::HttpListener(Settings settings) : settings_(settings) {}

HttpListener::~HttpListener() { stop(); }

// Order of registration counts: dispatch takes the first route that fits, so a narrow pattern has
// to come before a wider one.
void HttpListener::route(const std::string& method, const std::string& pattern, Handler handler) {
    routes_.push_back(Route{method, RoutePattern(pattern), std::move(handler)});
}

void HttpListener::dispatch(HttpRequest& request, HttpResponse& response) const {
    // The route patterns' matcher recurses once per character: a path of some tens of
    // kilobytes (which fits in a request) would exhaust a listener thread's stack and end
    // the process. No route's path comes near this length.
    constexpr std::size_t kMaxPathBytes = 2048;
    if (request.path.size() > kMaxPathBytes) {
        response.status = 414;
        response.set("path too long", "text/plain");
        return;
    }
    // HEAD uses the GET routes; the library sends the headers and leaves out the body.
    const std::string method = request.method == "HEAD" ? std::string("GET") : request.method;
    for (const Route& r : routes_) {
        if (r.method != method) continue;
        if (!r.pattern.match(request.path, request.matches)) continue;
        try {
            r.handler(request, response);
        } catch (const std::exception& e) {
            BW_LOG_ERROR("web ", request.path, " failed: ", e.what());
            // Starts from a fresh response, so nothing the handler had filled in before it threw
            // goes out with the 500.
            response = HttpResponse{};
            response.status = 500;
        }
        return;
    }
    // Also the answer when the path exists under another method.
    response.status = 404;
}

// A fileLimit of 0 means unknown or unlimited and leaves the configured number. With 1024
// descriptors the share is (1024 - 256) / 4 = 192, so 500 becomes 192; at 256 or fewer the floor
// of 16 applies.
int HttpListener::capFor(int configured, long fileLimit) {
    int cap = std::max(1, configured);
    // A quarter of what the limit leaves beyond a reserve: the game link takes half, the
    // database, pictures and listeners the rest.
    if (fileLimit > 0) cap = std::min<long>(cap, std::max(16L, (fileLimit - 256) / 4));
    return cap;
}

// Opens the socket without serving yet, so a taken port shows up before any thread starts. Clients
// that connect meanwhile wait in the system's queue until start().
bool HttpListener::bind(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string where = host + ":" + std::to_string(port);
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        error = "cannot resolve the web listener address " + host;
        return false;
    }
    // Uses the first address the resolver gives; the others are not tried.
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    // The steps stop at the first failure. SO_REUSEADDR lets a restarted server bind while old
    // connections still linger on the port.
    const bool bound = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
                       ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, 1024) == 0;
    ::freeaddrinfo(found);
    sockaddr_storage local{};
    socklen_t len = sizeof local;
    if (!bound || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
        if (fd >= 0) ::close(fd);
        error = "cannot listen on " + where;
        return false;
    }
    // Read back from the socket because port 0 lets the system choose one.
    port_ = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    listenFd_ = fd;
    return true;
}

bool HttpListener::start(std::string& error) {
    if (listenFd_ < 0) {
        error = "the web listener is not bound";
        return false;
    }
    rlimit files{};
    long fileLimit = 0;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) fileLimit = static_cast<long>(files.rlim_cur);
    // Each thread is promised four connections, even above the descriptor share: with 8 threads a
    // cap of 16 rises to 32.
    const int threads = std::clamp(settings_.threads, 1, 64);
    // Every polling thread takes its share of the total: each needs at least a few.
    connectionCap_ = std::max(capFor(settings_.maxConnections, fileLimit), threads * 4);

    // The library's own limit below lies further out: 20 per address gives 20 + max(8, 10) = 30.
    const int perAddress = std::max(1, settings_.maxConnectionsPerAddress);
    // Made before the daemon, because the callbacks receive this pointer and may run as soon as
    // the daemon does.
    impl_ = std::make_unique<Impl>(*this, settings_.readDeadlineSeconds, perAddress);
    impl_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl_->wakeFd < 0) {
        impl_.reset();
        error = std::string("the web listener cannot make its wake-up signal: ") + std::strerror(errno);
        return false;
    }
    // The connections come from our own accept thread (see acceptLoop).
    impl_->daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_TURBO | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC, 0, nullptr,
        nullptr, &Impl::onRequest, impl_.get(),
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(threads),
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(connectionCap_),
        // The share is kept by the watches, which make room by closing the address's longest
        // waiting connection; the library refuses outright only well past it, while those
        // closes are under way.
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(perAddress + std::max(8, perAddress / 2)),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(std::max(1, settings_.idleSeconds)),
        MHD_OPTION_NOTIFY_COMPLETED, &Impl::onCompleted, impl_.get(),
        MHD_OPTION_NOTIFY_CONNECTION, &Impl::onConnection, impl_.get(),
        MHD_OPTION_END);
    // The socket still belongs to listenFd_ at this point, so a failed start leaves it bound, for
    // another try or for stop() to close.
    if (!impl_->daemon) {
        impl_.reset();
        error = "the web listener did not start on port " + std::to_string(port_);
        return false;
    }
    // Ownership moves once the daemon runs, and the -1 left behind keeps stop() from closing the
    // descriptor a second time. The accept thread comes last since it uses both the socket and the
    // daemon.
    impl_->listenFd = std::exchange(listenFd_, -1);
    impl_->acceptor = std::thread([impl = impl_.get()] { impl->acceptLoop(); });
    return true;
}

// The order matters: the accept thread is joined first, so no connection is added to a stopping
// daemon; the daemon is stopped next, while its callbacks can still reach Impl; Impl is freed
// last. A second call finds nothing left to do, which lets the destructor call it too.
void HttpListener::stop() {
    // Covers a listener that was bound but never started.
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    if (!impl_) return;
    if (impl_->acceptor.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(impl_->wakeFd, &one, sizeof one);
        impl_->acceptor.join();
    }
    if (impl_->daemon) MHD_stop_daemon(impl_->daemon);
    impl_.reset();
}

}  // namespace server
