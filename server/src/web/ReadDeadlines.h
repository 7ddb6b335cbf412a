#pragma once
// The read deadline of the HTTP listener's connections: a connection that has not delivered
// a whole request (line, headers and body) within the deadline of its start is shut down,
// however steadily it trickles bytes. A request's clock starts when the connection opens
// and again when the previous answer is done; it stops while the request is being answered.
//
// Also each client address's share: a connection that takes its address past the cap shuts
// down that address's connection waiting longest for its request (a slow client, or a
// kept-alive one gone quiet), so a newcomer from a crowded address is still heard. Those
// being answered are never cut.
//
// The listener's threads call opened/answering/awaiting/closed; one thread of its own checks
// the clocks a few times a second. closed() must come before the descriptor is closed.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server {

class ReadDeadlines {
public:
    class Watch {
    public:
        // The request is complete: its answer is under way.
        void answering() { since_.store(kAnswering, std::memory_order_relaxed); }
        // The answer is done: the next request's clock starts.
        void awaiting() { since_.store(nowMs(), std::memory_order_relaxed); }

        Watch(int fd, std::string address) : fd_(fd), address_(std::move(address)), since_(nowMs()) {}

    private:
        friend class ReadDeadlines;
        static constexpr std::int64_t kAnswering = -1;
        int fd_;
        std::string address_;
        std::atomic<std::int64_t> since_;  // steady ms the request's clock started, or kAnswering
        bool ended_ = false;               // shut down here; guarded by the owner's lock
    };

    // perAddress 0: no share per address.
    ReadDeadlines(int seconds, int perAddress);
    ~ReadDeadlines();
    ReadDeadlines(const ReadDeadlines&) = delete;
    ReadDeadlines& operator=(const ReadDeadlines&) = delete;

    // The watch of a new connection from `address`; it lives until closed(watch).
    Watch* opened(int fd, const std::string& address);
    void closed(Watch* watch);
    // Connections cut so far at the deadline, and to make room within an address's share.
    std::uint64_t cut() const { return cut_.load(); }
    std::uint64_t evicted() const { return evicted_.load(); }

private:
    static std::int64_t nowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void run();
    void shut(Watch& watch);

    const std::int64_t deadlineMs_;
    const std::size_t perAddress_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unordered_map<Watch*, std::unique_ptr<Watch>> watches_;
    std::unordered_map<std::string, std::vector<Watch*>> byAddress_;
    std::atomic<std::uint64_t> cut_{0};
    std::atomic<std::uint64_t> evicted_{0};
    std::thread thread_;
};

}  // namespace server
