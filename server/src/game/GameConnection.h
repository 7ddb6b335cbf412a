#pragma once
// One client connection of the game server. One worker at a time reads and handles its
// requests (the event loop hands it to one); other threads (pings, notices, the same-user
// kick) only send through it or close it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/GameMessages.h"

namespace server {

class GameConnection {
public:
    // `address`: the peer's IP address; `peer`: address and port, for the log.
    GameConnection(int fd, std::string address, std::string peer, std::uint64_t id);
    // A connection without a socket: every framed answer is handed to `sink` instead of
    // sent (fuzzing feeds such a connection through GameServer::receive).
    using Sink = std::function<void(const std::vector<std::uint8_t>& frame)>;
    GameConnection(Sink sink, std::string address, std::uint64_t id);
    ~GameConnection();
    GameConnection(const GameConnection&) = delete;
    GameConnection& operator=(const GameConnection&) = delete;

    // Compresses, frames and sends one message; false when the link is gone.
    bool send(const GameMessages::MessageBuffer& message);
    // Shuts the socket down; the reading thread then ends the connection.
    void close();
    bool closed() const { return closed_.load(); }

    int fd() const { return fd_; }
    std::uint64_t id() const { return id_; }
    const std::string& peer() const { return peer_; }
    const std::string& address() const { return address_; }

    // The player this connection belongs to after its user-data request (0 = none).
    std::atomic<std::int64_t> player{0};
    std::atomic<int> room{0};
    // The last spin on this connection won: its take most likely has a win to credit.
    std::atomic<bool> spinWon{false};
    std::atomic<std::int64_t> lastHeardMs{0};
    std::int64_t openedMs = 0;  // set once before the connection is shared
    // The login key current at its user-data request, then the one of its last keyed request.
    std::string loginKey() const {
        std::lock_guard<std::mutex> lock(keyMutex_);
        return loginKey_;
    }
    void setLoginKey(const std::string& key) {
        std::lock_guard<std::mutex> lock(keyMutex_);
        if (loginKey_ != key) loginKey_ = key;
    }

    // Reading state, touched only by the worker that holds the connection.
    GameMessages::FrameCutter cutter{GameMessages::FrameCutter::Kind::ClientFrames};
    std::uint64_t rngSeed = 0;
    std::optional<std::mt19937_64> rng;

private:
    int fd_;
    Sink sink_;
    std::string address_;
    std::string peer_;
    std::uint64_t id_;
    std::mutex sendMutex_;
    std::atomic<bool> closed_{false};
    mutable std::mutex keyMutex_;
    std::string loginKey_;
};

}  // namespace server
