#pragma once
// Copies the write-ahead log back into the database file on its own thread and connection,
// so the writer never waits for a checkpoint's disk flushes. The writer connection's commit
// hook (onCommit) runs after each commit; past `soft` frames this thread runs a passive
// checkpoint (it never blocks readers or the writer).
// A passive checkpoint never lets the log start over: only a write that begins once every
// frame has been copied back writes at the start of the log again, and a busy writer always
// begins its next batch before this thread has caught up with its last one, so the log would
// grow without end. Past `restart` frames this thread therefore copies the bulk while the
// writer goes on and then stops its passes; the writer's owner, between two transactions
// (catchUp), copies the few frames committed since (waiting a moment at most for readers
// still on old frames), and its next transaction starts the log over. That bounds the log's
// size, and the writer pauses only for the copy of those last frames, after its callers have
// their answers; a catch-up that readers held back is tried again `soft` frames later.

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
    Checkpointer(const std::string& path, int softFrames = 1000, int restartFrames = 20000);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Takes over the checkpoints of `writer` (replacing its automatic ones) until detach().
    void attach(sqlite3* writer);
    void detach();
    // True once the log is past its bound and this thread has copied its bulk back: the
    // writer's owner then calls catchUp() between two transactions, holding the lock every
    // write transaction takes (no write may be under way). One atomic load.
    bool catchUpReady() const { return ready_.load(std::memory_order_acquire); }
    // Copies back the frames committed since this thread's last pass, so the next write
    // transaction starts the log over. Does nothing while a pass of this thread is under way.
    void catchUp();
    // Records each checkpoint into `trace` from now on (it must outlive this object).
    void trace(WriteTrace* trace) { trace_.store(trace, std::memory_order_release); }
    // The log's frames after the writer's last commit.
    int lastFrames() const { return lastFrames_.load(std::memory_order_relaxed); }

private:
    static int onCommit(void* self, sqlite3* db, const char* schema, int frames);
    void loop();
    // One passive pass; returns the library's result, `logFrames` the log's frames it saw.
    int pass(int& logFrames);
    void record(WriteTrace::Kind kind, std::int64_t startNs, int copied, int logFrames, int rc);

    std::unique_ptr<SqliteDatabase> db_;
    std::mutex passMutex_;  // held through each use of db_ (this thread's passes, catchUp)
    const int soft_;
    const int restart_;
    std::atomic<int> nextRestart_;     // log frames at which this thread next catches up
    std::atomic<int> lastFrames_{0};   // the log's frames after the last commit
    std::atomic<bool> ready_{false};   // the bulk is copied: the writer's owner copies the rest
    sqlite3* writer_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stopping_ = false;
    std::atomic<WriteTrace*> trace_{nullptr};
    std::thread thread_;
};

}  // namespace server
