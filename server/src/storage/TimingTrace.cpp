/*
 * Buffers timing records in memory and appends them to a text file from a background thread.
 * Callers only push into a shared vector under the mutex; the thread swaps that vector out about
 * every 100 ms and formats it with the lock released. Destruction drains what is left, joins the
 * thread and then closes the file.
 */
#include "storage/TimingTrace.h"

#include <chrono>
#include <stdexcept>

namespace server {

TimingTrace::TimingTrace(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {
    if (!file_) throw std::runtime_error("cannot open the timing trace " + path);
    pending_.reserve(1 << 14);
    // Started last, since the loop uses the file and the buffer at once.
    writer_ = std::thread([this] { writeLoop(); });
}

TimingTrace::~TimingTrace() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
    std::fclose(file_);
}

std::int64_t TimingTrace::now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TimingTrace::add(const Record& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(r);
}

void TimingTrace::finish(const std::vector<WriteTrace::Event>& batches) {
    std::vector<Record> out;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_) return;
        finished_ = true;
        // Records added after this swap still reach the file through the writer thread.
        out.swap(pending_);
        write(out);
        WriteTrace::print(file_, batches);
        std::fflush(file_);
    }
}

void TimingTrace::writeLoop() {
    std::vector<Record> out;
    out.reserve(1 << 14);
    for (;;) {
        bool last = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Adding a record doesn't notify, so only the timeout or the destructor ends this
            // wait.
            wake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stopping_; });
            // Read under the same lock as the swap, so the final round includes everything added
            // before stopping.
            last = stopping_;
            out.swap(pending_);
        }
        write(out);
        // Keeps the capacity, which the next swap hands back to the callers.
        out.clear();
        if (last) return;
    }
}

void TimingTrace::write(const std::vector<Record>& records) {
    for (const Record& r : records) {
        const auto* v = r.v;
        switch (r.kind) {
            case Kind::Request:
                std::fprintf(file_, "request %lld %lld %lld\n", static_cast<long long>(v[0]),
                             static_cast<long long>(v[1]), static_cast<long long>(v[2]));
                break;
            case Kind::Lease:
                std::fprintf(file_, "lease %lld %lld\n", static_cast<long long>(v[0]), static_cast<long long>(v[1]));
                break;
        }
    }
    std::fflush(file_);
}

}  // namespace server
