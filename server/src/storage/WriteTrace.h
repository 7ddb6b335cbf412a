#pragma once
// An optional record of what the store's writer did and when, to line its batches and the
// log's checkpoints up with slow answers: each batch (start, end, operations, commit time,
// log frames after it) and each checkpoint (who ran it, how long, frames copied). Times are
// the steady clock's nanoseconds, which every process of the machine shares. Off unless a
// WriteQueue's trace is started; then each event costs one short lock, and the buffer is
// reserved up front (events past its capacity are dropped and counted).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

namespace server {

class WriteTrace {
public:
    enum class Kind : std::uint8_t {
        BATCH,         // a batch run by a writer thread
        INLINE_BATCH,  // a batch run by the caller that found the queue empty
        CHECKPOINT,    // the checkpoint thread's passive copy-back
        RESTART,       // a copy-back the writer runs itself so the log can start over
    };
    struct Event {
        Kind kind = Kind::BATCH;
        std::int64_t startNs = 0;
        std::int64_t endNs = 0;
        std::int64_t commitNs = 0;  // batches: time in COMMIT
        std::int32_t count = 0;     // batches: operations; checkpoints: frames copied
        std::int32_t frames = 0;    // frames in the log after it
        std::int32_t queued = 0;    // batches: operations left waiting when it started
        std::int32_t rc = 0;        // checkpoints: the library's result code
    };

    explicit WriteTrace(std::size_t capacity = 1 << 20) { events_.reserve(capacity); }

    static std::int64_t now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void add(const Event& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (events_.size() < events_.capacity()) events_.push_back(e);
        else ++dropped_;
    }
    // Everything recorded so far, oldest first (by the order they were added).
    std::vector<Event> events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    std::size_t dropped() {
        std::lock_guard<std::mutex> lock(mutex_);
        return dropped_;
    }
    // One line per event: "kind startNs endNs commitNs count frames queued rc".
    static void print(std::FILE* out, const std::vector<Event>& events) {
        static const char* const names[] = {"batch", "inline", "checkpoint", "restart"};
        for (const Event& e : events)
            std::fprintf(out, "%s %lld %lld %lld %d %d %d %d\n", names[static_cast<int>(e.kind)],
                         static_cast<long long>(e.startNs), static_cast<long long>(e.endNs),
                         static_cast<long long>(e.commitNs), e.count, e.frames, e.queued, e.rc);
    }

private:
    std::mutex mutex_;
    std::vector<Event> events_;
    std::size_t dropped_ = 0;
};

}  // namespace server
