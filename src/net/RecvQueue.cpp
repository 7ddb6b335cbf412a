/*
 * Passes payloads between threads in fixed-size heap buffers that are reused. push fills a spare
 * or new buffer, pop gives it to the caller, and recycle clears it and puts it on the spare list.
 * Both lists are touched only under m_lock, while a popped buffer belongs to its caller alone.
 */
#include "net/RecvQueue.h"

#include <cstring>

bool RecvQueue::push(std::span<const std::uint8_t> payload) {
    if (payload.size() > NetConfig::NET_RECVBUFFERSIZE) return false;
    std::lock_guard<std::mutex> guard(m_lock);
    std::unique_ptr<recvBuffer> b;
    if (!m_spare.empty()) {
        b = std::move(m_spare.back());
        m_spare.pop_back();
    } else {
        b = std::make_unique<recvBuffer>();
    }
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!payload.empty()) std::memcpy(b->recvData.data(), payload.data(), payload.size());
    b->length = payload.size();
    m_items.push_back(std::move(b));
    return true;
}

std::unique_ptr<recvBuffer> RecvQueue::pop() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_items.empty()) return nullptr;
    std::unique_ptr<recvBuffer> b = std::move(m_items.front());
    m_items.pop_front();
    return b;
}

void RecvQueue::recycle(std::unique_ptr<recvBuffer> buffer) {
    if (!buffer) return;
    // Only the payload part was written; the tail is still zero.
    std::memset(buffer->recvData.data(), 0, buffer->length);
    buffer->length = 0;
    std::lock_guard<std::mutex> guard(m_lock);
    // Beyond kMaxSpare the buffer is simply freed, so a burst does not hold its memory for good.
    if (m_spare.size() < kMaxSpare) m_spare.push_back(std::move(buffer));
}

std::size_t RecvQueue::size() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_items.size();
}

void RecvQueue::clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_items.clear();
}
