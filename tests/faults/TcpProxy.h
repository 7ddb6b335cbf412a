#pragma once
// A loopback TCP relay that mangles timing without changing bytes: each direction is cut
// into pieces of 1..maxPiece bytes, held back now and then so several frames go out
// together, and delayed by up to maxDelayMs. Seeded, so a failing run can be repeated.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace faults {

class TcpProxy {
public:
    TcpProxy(int upstreamPort, std::uint64_t seed, int maxPiece = 23, int maxDelayMs = 3);
    ~TcpProxy();
    int port() const { return port_; }
    // Bytes relayed from the upstream server to the client so far.
    std::size_t downstreamBytes() const { return down_.load(); }

private:
    void acceptLoop();
    void pump(int from, int to, std::uint64_t seed, std::atomic<std::size_t>& counter);

    int upstreamPort_;
    std::uint64_t seed_;
    int maxPiece_;
    int maxDelayMs_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> running_{true};
    std::atomic<std::size_t> down_{0};
    std::atomic<std::size_t> up_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> pumps_;
    std::vector<int> fds_;
};

}  // namespace faults
