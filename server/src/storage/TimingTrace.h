#pragma once
// A timing trace for finding where slow answers spend their time: the game requests (read
// to answered) and the waits for a pooled connection, one line each, on the monotonic clock
// in microseconds, so the lines of several processes and of a load client line up; at the
// server's stop, the write queue's record of its batches (see WriteTrace, nanoseconds of
// the same clock) follows. Off unless a file is configured; while on, a record is a lock and
// a copy into memory, and a thread of its own writes them out every tenth of a second.
//
// Lines: "request TYPE READ DONE", "lease ASKED GOT", then WriteTrace's lines.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "storage/WriteTrace.h"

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

    void request(std::int64_t type, std::int64_t read, std::int64_t done) { add({Kind::Request, {type, read, done}}); }
    void lease(std::int64_t asked, std::int64_t got) { add({Kind::Lease, {asked, got}}); }
    // Writes what is recorded so far and then the write queue's events, once (later calls
    // write nothing).
    void finish(const std::vector<WriteTrace::Event>& batches);

private:
    enum class Kind : std::uint8_t { Request, Lease };
    struct Record {
        Kind kind;
        std::int64_t v[3];
    };
    void add(const Record& r);
    void writeLoop();
    void write(const std::vector<Record>& records);

    std::FILE* file_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Record> pending_;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread writer_;
};

}  // namespace server
