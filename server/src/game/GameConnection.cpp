#include "game/GameConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>


namespace server {

GameConnection::GameConnection(int fd, std::string address, std::string peer, std::uint64_t id)
    : fd_(fd), address_(std::move(address)), peer_(std::move(peer)), id_(id) {}

GameConnection::~GameConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool GameConnection::send(const GameMessages::MessageBuffer& message, GameCodec* codec) {
    if (closed_.load()) return false;
    std::vector<std::uint8_t> own;
    std::vector<std::uint8_t>& frame = codec ? codec->frame : own;
    try {
        GameMessages::compressFrame(message.bytes(), GameMessages::FrameKind::Server, frame,
                                    codec ? &codec->scratch : nullptr);
    } catch (const std::exception&) {
        return false;
    }
    std::lock_guard<std::mutex> lock(sendMutex_);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close();
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void GameConnection::close() {
    if (!closed_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace server
