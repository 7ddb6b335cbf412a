#pragma once
// A tiny game-server stand-in on a loopback address for socket tests: accepts
// connections, sends raw bytes or compressed server frames, reads client frames.
// Every wait is bounded by a deadline.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/GameMessages.h"

class LoopbackServer {
public:
    explicit LoopbackServer(const std::string& address = "127.0.0.1");
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    bool ok() const { return m_listen >= 0; }

    // Accepts one pending connection (closing the previous one); false on time-out.
    bool accept(std::chrono::milliseconds within = std::chrono::seconds(5));
    // Accepts and immediately closes connections until none is pending; returns the count.
    int acceptAllPending();

    bool sendRaw(const std::vector<std::uint8_t>& bytes);
    // Compresses the message and sends it as one server frame.
    bool sendAnswer(GameMessages::Bytes message);
    static std::vector<std::uint8_t> serverFrame(GameMessages::Bytes message);

    // Next client frame's decompressed message, or nothing on time-out / broken stream.
    std::optional<std::vector<std::uint8_t>> readRequest(std::chrono::milliseconds within = std::chrono::seconds(5));
    // True when no client bytes arrive within `within` (the peer may close meanwhile).
    bool quietFor(std::chrono::milliseconds within);

    void closeClean();  // FIN
    void closeReset();  // RST (linger 0)

private:
    int m_listen = -1;
    int m_conn = -1;
    int m_port = 0;
    GameMessages::FrameCutter m_cutter{GameMessages::FrameCutter::Kind::ClientFrames};
};

// Polls `cond` until it holds or `within` passes.
template <class F>
bool eventually(F cond, std::chrono::milliseconds within = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}
