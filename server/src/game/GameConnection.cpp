/*
 * Turns a message into one compressed frame and writes it whole to the socket, or hands it to the
 * sink when there is no socket. Sending and closing may come from different threads: an atomic
 * flag marks the end, a mutex orders the writes.
 */
#include "game/GameConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "core/BZip2Scratch.h"
#include "core/GameMessages.h"

namespace server {

GameConnection::GameConnection(int fd, std::string address, std::string peer, std::uint64_t id)
    : fd_(fd), address_(std::move(address)), peer_(std::move(peer)), id_(id) {}

GameConnection::GameConnection(Sink sink, std::string address, std::uint64_t id)
    : fd_(-1), sink_(std::move(sink)), address_(address), peer_(std::move(address)), id_(id) {}

GameConnection::~GameConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool GameConnection::send(const GameMessages::MessageBuffer& message) {
    if (closed_.load()) return false;
    // The compressor's tables are kept per sending thread (about 2.7 MB each), not
    // allocated and freed for every answer.
    thread_local BZip2Scratch scratch;
    std::vector<std::uint8_t> frame;
    try {
        GameMessages::compressFrame(message.bytes(), GameMessages::FrameKind::Server, frame, &scratch);
    } catch (const std::exception&) {
        return false;
    }
    // Taken after compression, so senders wait only for the write; without it, partial writes of
    // two frames could interleave.
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (sink_) {
        sink_(frame);
        return true;
    }
    std::size_t sent = 0;
    while (sent < frame.size()) {
        ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Also reached when the send timeout expires: part of the frame may be out, so no
            // later frame could be read correctly.
            close();
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void GameConnection::close() {
    // Only the first call shuts down; the descriptor stays open until the destructor, so its
    // number cannot be reused under another thread.
    if (!closed_.exchange(true) && fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace server
