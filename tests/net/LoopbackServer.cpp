/*
 * Plays the server end of one TCP connection for socket tests, on a port the system picks. The
 * constructor starts listening, and accept() makes a client the current connection, which the
 * send, read and close methods then use. Received bytes pass through the frame cutter, which keeps
 * partial frames between calls, and are then decompressed; answers are compressed, framed and
 * sent. accept() has to succeed before anything can be sent or read.
 */
#include "net/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Global.h"

LoopbackServer::LoopbackServer(const std::string& address) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) return;
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
    socklen_t len = sizeof addr;
    // No port was set, so bind picks a free one and getsockname reads it back. On failure m_listen
    // returns to -1, which makes ok() false.
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 64) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return;
    }
    m_port = ntohs(addr.sin_port);
}

LoopbackServer::~LoopbackServer() {
    if (m_conn >= 0) ::close(m_conn);
    if (m_listen >= 0) ::close(m_listen);
}

bool LoopbackServer::accept(std::chrono::milliseconds within) {
    pollfd p{m_listen, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(within.count())) <= 0) return false;
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    if (m_conn >= 0) ::close(m_conn);
    m_conn = fd;
    // Half a frame left from the old connection must not be joined to the new one's bytes.
    m_cutter.reset();
    return true;
}

int LoopbackServer::acceptAllPending() {
    int count = 0;
    while (accept(std::chrono::milliseconds(0))) ++count;
    return count;
}

bool LoopbackServer::sendRaw(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // One send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into an error
        // return instead of a signal that ends the process.
        const ssize_t n = ::send(m_conn, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<std::uint8_t> LoopbackServer::serverFrame(GameMessages::Bytes message) {
    return GameMessages::frameServer(Global::Compress(message));
}

bool LoopbackServer::sendAnswer(GameMessages::Bytes message) { return sendRaw(serverFrame(message)); }

std::optional<std::vector<std::uint8_t>> LoopbackServer::readRequest(std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    std::uint8_t buf[4096];
    for (;;) {
        GameMessages::Bytes payload;
        // Buffered bytes are tried before the socket, since one read may have brought several
        // frames.
        const auto status = m_cutter.pop(payload);
        if (status == GameMessages::FrameCutter::Status::Frame) return Global::Decompress(payload);
        if (status == GameMessages::FrameCutter::Status::Broken) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{m_conn, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        const ssize_t n = ::recv(m_conn, buf, sizeof buf, 0);
        if (n <= 0) return std::nullopt;
        m_cutter.append({buf, static_cast<std::size_t>(n)});
    }
}

bool LoopbackServer::quietFor(std::chrono::milliseconds within) {
    pollfd p{m_conn, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(within.count())) <= 0) return true;
    std::uint8_t b;
    // Peeking leaves the byte in place for a later readRequest.
    return ::recv(m_conn, &b, 1, MSG_PEEK) <= 0;  // readable only because the peer closed
}

void LoopbackServer::closeClean() {
    if (m_conn >= 0) ::close(m_conn);
    m_conn = -1;
}

void LoopbackServer::closeReset() {
    if (m_conn < 0) return;
    // Lingering for zero seconds makes close() send a reset.
    linger lg{1, 0};
    setsockopt(m_conn, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    ::close(m_conn);
    m_conn = -1;
}
