#pragma once
// The receive queue between the game-server receive thread and the main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/NetConfig.h"

// One received message payload: the frame's bytes at the start, zeros after.
struct recvBuffer {
    std::array<std::uint8_t, NetConfig::NET_RECVBUFFERSIZE> recvData{};
    std::size_t length = 0;  // payload bytes copied in
};

// FIFO of recvBuffer; every push, pop and recycle is serialised by one lock. Pushed by
// the receive thread, popped from the front by the main thread. Popped buffers may be
// handed back with recycle() so a steady stream of answers allocates nothing.
class RecvQueue {
public:
    // Copies `payload` (at most NET_RECVBUFFERSIZE bytes; longer input is refused) to the end.
    bool push(std::span<const std::uint8_t> payload);
    // The first entry, or nullptr when empty.
    std::unique_ptr<recvBuffer> pop();
    // Returns a popped buffer for reuse; it is zero-filled again here.
    void recycle(std::unique_ptr<recvBuffer> buffer);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    void clear();

private:
    static constexpr std::size_t kMaxSpare = 16;
    mutable std::mutex m_lock;
    std::deque<std::unique_ptr<recvBuffer>> m_items;
    std::vector<std::unique_ptr<recvBuffer>> m_spare;
};
