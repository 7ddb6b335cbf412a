#pragma once
// The one TCP connection to the game server (Global::g_gameScoketManager).
//
// Main thread: connectServer, SendMessage, disConnect, getSocket/isConnected.
// Receive thread (one per connection, started by connectServer, joined by disConnect):
// cuts server frames and appends them to GameRecv::g_recvData; on a reset or abort it
// sets Global::pingGameTime = 0 and Global::pingGameCount = 2 and ends.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/BZip2Scratch.h"
#include "core/NetConfig.h"
#include "core/OrderedMap.h"

class SocketGameClient {
public:
    SocketGameClient();
    ~SocketGameClient();  // disConnect()
    SocketGameClient(const SocketGameClient&) = delete;
    SocketGameClient& operator=(const SocketGameClient&) = delete;

    // Candidate servers, host text (name or dotted address) -> port, filled at boot.
    static OrderedMap<std::string, int> connectInfo;
    static constexpr std::int32_t CHECK_SUM = NetConfig::CHECK_SUM;
    // A wheel-spin request is in flight; cleared by the spin answer and at each connect.
    static std::atomic<bool> sendWaitTime;
    // Picks the host index in 0 .. n-1 (n >= 1). Default: uniform from a random-seeded
    // engine. Tests install a seeded picker.
    static std::function<int(int n)> hostPicker;

    // Receive loop keeps going while true.
    std::atomic<bool> run{true};

    // Closes any current connection, then connects to one host of connectInfo picked by
    // hostPicker, with linger 0 s, send time-out 3 s, receive time-out 30 s. The connect
    // itself gives up after NetConfig::CONNECT_TIMEOUT_MS. True on success (receive
    // thread started); false leaves no socket behind.
    bool connectServer();
    // Wakes and joins the receive thread, closes the socket (reset, unsent data dropped).
    // Always true; safe to call when not connected.
    bool disConnect();
    // Compresses and frames one message and sends it whole. False with no socket, after
    // Global::sameUser_Out, or when the send fails (the message is lost, never retried).
    bool SendMessage(std::span<const std::uint8_t> message);

    // Messages other than pings sent whole since the start (main thread).
    std::uint64_t requestsSent() const { return m_requestsSent; }

    // The socket descriptor, or -1 when there is none.
    int getSocket() const { return m_socket; }
    // A socket exists and the receive thread has not seen it reset or aborted.
    bool isConnected() const { return m_socket >= 0 && m_linkUp.load(); }

    // Body of the receive thread for socket `fd`.
    void recvData(int fd);

private:
    int m_socket = -1;
    std::thread m_recvThread;
    std::atomic<bool> m_linkUp{false};
    std::vector<std::uint8_t> m_frame;  // reused send buffer
    BZip2Scratch m_sendScratch;         // the compressor's tables, kept between sends
    std::uint64_t m_requestsSent = 0;

    // The receive thread parks here after the server closed cleanly, until disConnect.
    std::mutex m_parkLock;
    std::condition_variable m_parkCv;
};
