/*
 * Keeps one TCP link to a game server picked from connectInfo, with a thread that receives on it.
 * connectServer drops any old link, resolves and connects, then starts the thread, which cuts the
 * byte stream into frames and pushes their payloads into GameRecv::g_recvData. SendMessage
 * compresses and writes on the calling thread. disConnect clears run, wakes the thread, joins it
 * and only then closes the descriptor.
 */
#include "net/SocketGameClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "core/BZip2Error.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/Log.h"
#include "net/GameRecv.h"

OrderedMap<std::string, int> SocketGameClient::connectInfo;
std::atomic<bool> SocketGameClient::sendWaitTime{false};
// Replaceable choice of an index from 0 to n - 1; n = 3 gives 0, 1 or 2. n must be at least 1,
// which connectServer ensures by refusing an empty connectInfo first.
std::function<int(int n)> SocketGameClient::hostPicker = [](int n) {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, n - 1)(engine);
};

namespace {

void setTimeout(int fd, int option, int ms) {
    timeval tv{};
    // Split because tv_usec must stay below one million: 2500 ms becomes 2 s and 500000 us.
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// Connects a new socket to `addr` within timeoutMs; returns the descriptor or -1.
int connectWithin(const sockaddr_in& addr, int timeoutMs) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        Log::debug("game socket: socket() failed, errno ", errno);
        return -1;
    }
    // Closing resets the connection at once and drops unsent data.
    linger lg{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    setTimeout(fd, SO_SNDTIMEO, NetConfig::SEND_TIMEOUT_MS);
    setTimeout(fd, SO_RCVTIMEO, NetConfig::RECV_TIMEOUT_MS);

    // Non-blocking connect bounded by poll, so an unreachable host cannot stall the caller.
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // errno is copied at once, since later calls may overwrite it. EINPROGRESS is the normal
    // result of a non-blocking connect and means the outcome is still open.
    int err = rc == 0 ? 0 : errno;
    if (rc != 0 && err == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int ready;
        do {
            ready = ::poll(&p, 1, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            err = ETIMEDOUT;
        } else if (ready < 0) {
            err = errno;
        } else {
            // A writable socket only says that the attempt has ended. SO_ERROR tells how: 0 for
            // connected, otherwise the reason, such as ECONNREFUSED.
            socklen_t len = sizeof err;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        }
    }
    if (err != 0) {
        Log::debug("game socket: connect failed, errno ", err);
        ::close(fd);
        return -1;
    }
    // Back to blocking mode, so that the receive thread sleeps in recv up to its timeout instead
    // of spinning.
    fcntl(fd, F_SETFL, flags);
    return fd;
}

}  // namespace

SocketGameClient::SocketGameClient() = default;

// Destroying a std::thread that is still joinable ends the program, so the link is taken down
// first.
SocketGameClient::~SocketGameClient() { disConnect(); }

bool SocketGameClient::connectServer() {
    // Needed before a new link: assigning to a joinable m_recvThread would terminate the program,
    // and the old descriptor would be lost.
    disConnect();
    if (connectInfo.empty()) {
        Log::debug("game socket: no game server known");
        return false;
    }
    const int count = static_cast<int>(connectInfo.size());
    int pick = hostPicker ? hostPicker(count) : 0;
    // An out-of-range answer from a replaced picker falls back to the first server.
    if (pick < 0 || pick >= count) pick = 0;
    const auto& [host, port] = connectInfo.entryAt(static_cast<std::size_t>(pick));
    if (port <= 0 || port > 65535) {
        Log::debug("game socket: bad port ", port, " for ", host);
        return false;
    }

    addrinfo hints{};
    // Limits the results to IPv4, which is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        Log::debug("game socket: cannot resolve ", host, ": ", gai_strerror(rc));
        return false;
    }
    int fd = -1;
    // Addresses are tried in order until one connects. Each has its own time limit, so three
    // silent ones can hold the caller for three times CONNECT_TIMEOUT_MS.
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = connectWithin(*reinterpret_cast<const sockaddr_in*>(a->ai_addr), NetConfig::CONNECT_TIMEOUT_MS);
    }
    freeaddrinfo(found);
    if (fd < 0) return false;

    m_socket = fd;
    sendWaitTime = false;
    // Must be true before the thread starts, or its loop would end at once.
    run = true;
    m_linkUp = true;
    m_recvThread = std::thread([this, fd] { recvData(fd); });
    return true;
}

// Can be called in any state, also twice in a row, because each step checks whether it has
// something to do. It must not run on the receive thread, which cannot join itself.
bool SocketGameClient::disConnect() {
    run = false;
    {
        // The parked thread tests run under this lock. Taking it here means the notification
        // cannot fall between that test and the start of the wait, where it would be missed.
        std::lock_guard<std::mutex> guard(m_parkLock);
        m_parkCv.notify_all();
    }
    if (m_socket >= 0) {
        // Wakes a blocked receive (it returns 0); the descriptor stays valid until the
        // thread has been joined, so it can never be reused under the thread's feet.
        ::shutdown(m_socket, SHUT_RD);
    }
    if (m_recvThread.joinable()) m_recvThread.join();
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    m_linkUp = false;
    return true;
}

bool SocketGameClient::SendMessage(std::span<const std::uint8_t> message) {
    if (m_socket < 0 || Global::sameUser_Out) return false;
    try {
        GameMessages::compressFrame(message, GameMessages::FrameKind::Client, m_frame, &m_sendScratch);
    } catch (const BZip2Error& e) {
        Log::debug("game socket: compress failed: ", e.what());
        return false;
    }
    // One frame goes out whole or the stream is considered lost; a partial frame would
    // misalign every later frame.
    std::size_t sent = 0;
    while (sent < m_frame.size()) {
        // send may take only part of the data: with 300 of 500 bytes accepted, the next round
        // offers the remaining 200. MSG_NOSIGNAL turns a write to a closed connection into an
        // EPIPE error instead of a signal that would kill the process.
        const ssize_t n = ::send(m_socket, m_frame.data() + sent, m_frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            Log::debug("game socket: send failed, errno ", errno);
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    // Reached only after the whole frame was handed to the system; pings are left out of the
    // count.
    if (GameMessages::peekType(message) != GameMessages::PING) ++m_requestsSent;
    return true;
}

void SocketGameClient::recvData(int fd) {
    std::vector<std::uint8_t> readBuffer(NetConfig::NET_RECVBUFFERSIZE);
    GameMessages::FrameCutter cutter(GameMessages::FrameCutter::Kind::ServerFrames);
    while (run) {
        const ssize_t n = ::recv(fd, readBuffer.data(), readBuffer.size(), 0);
        // disConnect's shutdown also makes recv return 0; checking run first keeps that from being
        // taken for a close by the server.
        if (!run) break;
        if (n > 0) {
            cutter.append({readBuffer.data(), static_cast<std::size_t>(n)});
            GameMessages::Bytes payload;
            // TCP keeps no frame borders, so one receive can bring several frames or part of one.
            // With one and a half frames, the first pop yields a payload, the second ends the
            // loop, and the half waits in the cutter for more bytes.
            for (;;) {
                const auto status = cutter.pop(payload);
                if (status == GameMessages::FrameCutter::Status::Frame) {
                    // A payload larger than a queue buffer is refused by push; that frame is
                    // skipped and receiving goes on.
                    GameRecv::g_recvData.push(payload);
                } else {
                    if (status == GameMessages::FrameCutter::Status::Broken)
                        Log::debug("game socket: broken frame length, buffered bytes dropped");
                    break;
                }
            }
            continue;
        }
        if (n == 0) {
            // The server closed its side: nothing more will arrive. Stay parked (no busy
            // loop) until disConnect; the play scene notices the missing pings.
            Log::debug("game socket: closed by the server");
            std::unique_lock<std::mutex> lock(m_parkLock);
            m_parkCv.wait(lock, [this] { return !run.load(); });
            break;
        }
        const int err = errno;
        Log::debug("game socket: recv error, errno ", err);
        // The connection is gone, so the ping state and m_linkUp are set for the main thread and
        // this thread ends. The descriptor stays open until disConnect joins and closes.
        if (err == ECONNRESET || err == ECONNABORTED || err == EPIPE) {
            Global::pingGameTime = 0;
            Global::pingGameCount = 2;
            m_linkUp = false;
            return;
        }
        // EAGAIN is what a receive timeout reports on a quiet link; the loop then just tests run
        // again and goes on receiving.
        if (err != EAGAIN && err != EWOULDBLOCK && err != EINTR) {
            // Unexpected error: bound the loop's processor use.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}
