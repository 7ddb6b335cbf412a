#include "web/ReadDeadlines.h"

#include <sys/socket.h>

#include <algorithm>

namespace server {

ReadDeadlines::ReadDeadlines(int seconds) : deadlineMs_(std::max(1, seconds) * 1000LL) {
    thread_ = std::thread([this] { run(); });
}

ReadDeadlines::~ReadDeadlines() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

ReadDeadlines::Watch* ReadDeadlines::opened(int fd) {
    auto watch = std::make_unique<Watch>(fd);
    Watch* raw = watch.get();
    std::lock_guard<std::mutex> lock(mutex_);
    watches_.emplace(raw, std::move(watch));
    return raw;
}

void ReadDeadlines::closed(Watch* watch) {
    if (!watch) return;
    std::lock_guard<std::mutex> lock(mutex_);
    watches_.erase(watch);
}

void ReadDeadlines::run() {
    // A quarter of the deadline at most between checks, and never busier than 10 a second.
    const auto tick = std::chrono::milliseconds(std::clamp<std::int64_t>(deadlineMs_ / 4, 100, 1000));
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, tick, [this] { return stopping_; })) {
        const std::int64_t now = nowMs();
        for (auto& [raw, watch] : watches_) {
            const std::int64_t since = watch->since_.load(std::memory_order_relaxed);
            if (since == Watch::kAnswering || now - since < deadlineMs_) continue;
            // The listener sees the end of the stream and closes the connection itself; the
            // descriptor stays valid here because closed() needs this lock first.
            ::shutdown(watch->fd_, SHUT_RDWR);
            watch->since_.store(Watch::kAnswering, std::memory_order_relaxed);
            ++cut_;
        }
    }
}

}  // namespace server
