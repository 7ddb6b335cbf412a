#pragma once
// A timing trace for finding where slow answers spend their time: the write batches (size,
// queue wait, run and commit), the game requests (read to answered) and the waits for a
// pooled connection, one line each, on the monotonic clock in microseconds, so the lines of
// several processes and of a load client line up. Off unless a file is configured; while
// on, a record is a lock and a copy into memory, and a thread of its own writes them out
// every tenth of a second (a process killed loses at most that much).
//
// Lines: "batch WRITER OPS QUEUED START SENT DONE RETRIED" (QUEUED: when its oldest operation
// was queued; SENT: every statement out, the commit asked for), "request TYPE READ DONE",
// "lease ASKED GOT".

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server {

class TimingTrace {
public:
    // Opens (appends to) `path`; throws std::runtime_error when it cannot.
    explicit TimingTrace(const std::string& path);
    ~TimingTrace();
    TimingTrace(const TimingTrace&) = delete;
    TimingTrace& operator=(const TimingTrace&) = delete;

    // Microseconds of the monotonic clock (the steady clock of every process on the host).
    static std::int64_t now();

    void batch(std::int64_t writer, std::int64_t ops, std::int64_t queued, std::int64_t start, std::int64_t sent,
               std::int64_t done, std::int64_t retried) {
        add({Kind::Batch, {writer, ops, queued, start, sent, done, retried}});
    }
    void request(std::int64_t type, std::int64_t read, std::int64_t done) { add({Kind::Request, {type, read, done}}); }
    void lease(std::int64_t asked, std::int64_t got) { add({Kind::Lease, {asked, got}}); }

private:
    enum class Kind : std::uint8_t { Batch, Request, Lease };
    struct Record {
        Kind kind;
        std::int64_t v[7];
    };
    void add(const Record& r);
    void writeLoop();
    void write(const std::vector<Record>& records);

    std::FILE* file_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Record> pending_;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace server
