#pragma once
// Copies the write-ahead log back into the database file on its own thread and connection,
// so the writer never waits for a checkpoint's disk flushes. The writer connection's commit
// hook (onCommit) runs after each commit; past `soft` frames this thread runs a passive
// checkpoint (it never blocks readers or the writer).
// A passive checkpoint never lets the log start over: only a write that begins once every
// frame has been copied back writes at the start of the log again, and a busy writer always
// begins its next batch before this thread has caught up with its last one, so the log would
// grow without end. Past `restart` frames this thread therefore catches up in two steps: a
// passive pass copies the bulk while the writer goes on, then, holding `writerLock` (the lock
// every write transaction takes, so no batch runs meanwhile), it copies the few frames
// committed during that pass (waiting a moment at most for readers still on old frames).
// The writer's next batch then starts the log over. That bounds the log's size, and the
// writer pauses only for the copy of those last frames; a catch-up that readers held back is
// tried again `soft` frames later.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "storage/WriteTrace.h"

struct sqlite3;

namespace server {

class SqliteDatabase;

class Checkpointer {
public:
    Checkpointer(const std::string& path, std::mutex& writerLock, int softFrames = 1000, int restartFrames = 20000);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Takes over the checkpoints of `writer` (replacing its automatic ones) until detach().
    // The writer's transactions must each hold the `writerLock` given above.
    void attach(sqlite3* writer);
    void detach();
    // Records each checkpoint into `trace` from now on (it must outlive this object).
    void trace(WriteTrace* trace) { trace_.store(trace, std::memory_order_release); }
    // The log's frames after the writer's last commit.
    int lastFrames() const { return lastFrames_.load(std::memory_order_relaxed); }

private:
    static int onCommit(void* self, sqlite3* db, const char* schema, int frames);
    void loop();
    // One passive pass; returns the library's result, `logFrames` the log's frames it saw.
    int pass(int& logFrames);
    // Copies the last frames back with the writer held off, so its next batch starts the log over.
    void catchUp();
    void record(WriteTrace::Kind kind, std::int64_t startNs, int copied, int logFrames, int rc);

    std::unique_ptr<SqliteDatabase> db_;
    std::mutex& writerLock_;
    const int soft_;
    const int restart_;
    std::atomic<int> nextRestart_;     // log frames at which this thread next catches up
    std::atomic<int> lastFrames_{0};   // the log's frames after the last commit
    sqlite3* writer_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stopping_ = false;
    std::atomic<WriteTrace*> trace_{nullptr};
    std::thread thread_;
};

}  // namespace server
