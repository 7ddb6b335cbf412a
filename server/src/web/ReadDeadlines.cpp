#include "web/ReadDeadlines.h"

#include <sys/socket.h>

#include <algorithm>

namespace server {

ReadDeadlines::ReadDeadlines(int seconds, int perAddress)
    : deadlineMs_(std::max(1, seconds) * 1000LL), perAddress_(static_cast<std::size_t>(std::max(0, perAddress))) {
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

ReadDeadlines::Watch* ReadDeadlines::opened(int fd, const std::string& address) {
    auto watch = std::make_unique<Watch>(fd, address);
    Watch* raw = watch.get();
    std::lock_guard<std::mutex> lock(mutex_);
    watches_.emplace(raw, std::move(watch));
    std::vector<Watch*>& mine = byAddress_[address];
    mine.push_back(raw);
    if (perAddress_ == 0) return raw;
    // Past the share (counting only those not cut yet): the one waiting longest goes.
    std::size_t live = 0;
    Watch* oldest = nullptr;
    std::int64_t oldestSince = 0;
    for (Watch* w : mine) {
        if (w->ended_) continue;
        ++live;
        const std::int64_t since = w->since_.load(std::memory_order_relaxed);
        if (since != Watch::kAnswering && w != raw && (!oldest || since < oldestSince)) oldest = w, oldestSince = since;
    }
    if (live > perAddress_ && oldest) {
        shut(*oldest);
        ++evicted_;
    }
    return raw;
}

void ReadDeadlines::closed(Watch* watch) {
    if (!watch) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto list = byAddress_.find(watch->address_);
    if (list != byAddress_.end()) {
        std::erase(list->second, watch);
        if (list->second.empty()) byAddress_.erase(list);
    }
    watches_.erase(watch);
}

void ReadDeadlines::shut(Watch& watch) {
    // The listener sees the end of the stream and closes the connection itself; the
    // descriptor stays valid here because closed() needs the lock first.
    ::shutdown(watch.fd_, SHUT_RDWR);
    watch.since_.store(Watch::kAnswering, std::memory_order_relaxed);
    watch.ended_ = true;
}

void ReadDeadlines::run() {
    // A quarter of the deadline at most between checks, and never busier than 10 a second.
    const auto tick = std::chrono::milliseconds(std::clamp<std::int64_t>(deadlineMs_ / 4, 100, 1000));
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, tick, [this] { return stopping_; })) {
        const std::int64_t now = nowMs();
        for (auto& [raw, watch] : watches_) {
            if (watch->ended_) continue;
            const std::int64_t since = watch->since_.load(std::memory_order_relaxed);
            if (since == Watch::kAnswering || now - since < deadlineMs_) continue;
            shut(*watch);
            ++cut_;
        }
    }
}

}  // namespace server
