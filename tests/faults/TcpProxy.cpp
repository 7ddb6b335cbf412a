/*
 * Forwards loopback connections to an upstream port while cutting the byte stream into random
 * pieces, letting bytes pile up and pausing between sends. An acceptor thread opens one upstream
 * connection per client and starts two pump threads, one for each direction. Content and order
 * stay as received; only grouping and timing change. The seed fixes the random draws, but the
 * pieces also depend on when bytes arrive. Shutdown relies on a fixed order: clear the running
 * flag, join the acceptor, shut the sockets down, join the pumps, then close.
 */
#include "TcpProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>

namespace faults {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// send may accept only part of the data, so the loop advances until nothing is left. MSG_NOSIGNAL
// turns a closed peer into an error return instead of a SIGPIPE that would kill the test process.
bool sendAll(int fd, const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        ssize_t k = ::send(fd, data, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        data += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

}  // namespace

TcpProxy::TcpProxy(int upstreamPort, std::uint64_t seed, int maxPiece, int maxDelayMs)
    : upstreamPort_(upstreamPort), seed_(seed), maxPiece_(maxPiece), maxDelayMs_(maxDelayMs) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Port 0 lets the kernel choose; getsockname below reads the choice back.
    sockaddr_in a = loopback(0);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listenFd_, 8);
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because the loop uses the listening socket at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

TcpProxy::~TcpProxy() {
    running_ = false;
    // Once the acceptor has ended, nothing adds to fds_ or pumps_ while they are walked below.
    if (acceptor_.joinable()) acceptor_.join();
    ::close(listenFd_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Shutdown wakes pumps blocked in recv or send. Closing waits until they are joined, so a
        // descriptor number cannot be reused under a running pump.
        for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : pumps_) t.join();
    for (int fd : fds_) ::close(fd);
}

void TcpProxy::acceptLoop() {
    std::uint64_t n = 0;
    while (running_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms timeout bounds how long the loop takes to notice that running_ was cleared.
        if (::poll(&p, 1, 50) <= 0) continue;
        int client = ::accept(listenFd_, nullptr, nullptr);
        if (client < 0) continue;
        int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(upstreamPort_);
        if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(server);
            ::close(client);
            continue;
        }
        int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> lock(mutex_);
        fds_.push_back(client);
        fds_.push_back(server);
        ++n;
        // Each direction of each connection gets its own seed: with seed 7, the first connection
        // uses 7 * 31 + 1 = 218 downstream and 7 * 17 + 1 = 120 upstream.
        pumps_.emplace_back([this, server, client, n] { pump(server, client, seed_ * 31 + n, down_); });
        pumps_.emplace_back([this, client, server, n] { pump(client, server, seed_ * 17 + n, up_); });
    }
}

void TcpProxy::pump(int from, int to, std::uint64_t seed, std::atomic<std::size_t>& counter) {
    std::mt19937_64 rng(seed);
    std::vector<std::uint8_t> held;
    std::uint8_t buf[4096];
    bool open = true;
    // After the sender closes, the loop goes on until the held bytes are delivered, and only then
    // passes the end of stream on. Clearing running_ abandons whatever is still held.
    while (running_ && (open || !held.empty())) {
        // Gather what is there; one time in three wait a little longer so frames pile up.
        const int wait = held.empty() ? 50 : (rng() % 3 == 0 ? maxDelayMs_ : 0);
        // With bytes in hand the wait is usually 0, so forwarding goes on even when nothing new
        // arrives.
        pollfd p{from, POLLIN, 0};
        if (open && ::poll(&p, 1, wait) > 0) {
            ssize_t n = ::recv(from, buf, sizeof buf, 0);
            if (n <= 0)
                open = false;
            else
                held.insert(held.end(), buf, buf + n);
        }
        if (held.empty()) continue;
        std::size_t piece = 1 + rng() % static_cast<std::uint64_t>(maxPiece_);
        if (rng() % 4 == 0) piece = held.size();  // a whole burst at once
        // The draw can exceed what is held: a piece of 5 with 3 bytes waiting sends 3.
        piece = std::min(piece, held.size());
        if (!sendAll(to, held.data(), piece)) break;
        counter += piece;
        // The unsent rest moves to the front, ahead of later arrivals, which keeps the stream in
        // order.
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(piece));
        if (maxDelayMs_ > 0 && rng() % 5 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % static_cast<std::uint64_t>(maxDelayMs_ + 1)));
    }
    ::shutdown(to, SHUT_WR);
}

}  // namespace faults
