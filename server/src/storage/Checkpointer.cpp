#include "storage/Checkpointer.h"

#include <pthread.h>
#include <sched.h>
#include <sqlite3.h>

#include <chrono>

#include "core/Log.h"
#include "storage/SqliteDatabase.h"

namespace server {

namespace {

// How long the catch-up waits for readers still on old frames before it leaves the log as it is.
constexpr auto kRestartWait = std::chrono::microseconds(500);

// Busy handler for the catch-up: yields until the deadline, then gives up.
int untilDeadline(void* deadline, int) {
    std::this_thread::yield();
    return std::chrono::steady_clock::now() < *static_cast<std::chrono::steady_clock::time_point*>(deadline) ? 1 : 0;
}

}  // namespace

Checkpointer::Checkpointer(const std::string& path, int softFrames, int restartFrames)
    : db_(std::make_unique<SqliteDatabase>(path)),
      soft_(softFrames),
      restart_(restartFrames),
      nextRestart_(restartFrames),
      thread_([this] { loop(); }) {}

Checkpointer::~Checkpointer() {
    // Unhooks first, so no later commit calls into a destroyed object; an attached writer must
    // still be open here.
    detach();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void Checkpointer::attach(sqlite3* writer) {
    writer_ = writer;
    sqlite3_wal_hook(writer_, &Checkpointer::onCommit, this);
}

void Checkpointer::detach() {
    if (!writer_) return;
    // This call also replaces the hook that attach() set.
    sqlite3_wal_autocheckpoint(writer_, 1000);  // back to SQLite's own checkpoints
    writer_ = nullptr;
}

int Checkpointer::onCommit(void* self, sqlite3*, const char*, int frames) {
    auto* me = static_cast<Checkpointer*>(self);
    // On the writer, right after its commit: it only wakes this thread.
    if (frames < me->lastFrames_.load(std::memory_order_relaxed)) me->nextRestart_ = me->restart_;  // the log started over
    me->lastFrames_.store(frames, std::memory_order_relaxed);
    if (frames >= me->soft_) {
        {
            std::lock_guard<std::mutex> lock(me->mutex_);
            me->wanted_ = true;
        }
        me->wake_.notify_one();
    }
    return SQLITE_OK;
}

void Checkpointer::record(WriteTrace::Kind kind, std::int64_t startNs, int copied, int logFrames, int rc) {
    WriteTrace* trace = trace_.load(std::memory_order_acquire);
    if (!trace) return;
    WriteTrace::Event e;
    e.kind = kind;
    e.startNs = startNs;
    e.endNs = WriteTrace::now();
    e.count = copied;
    e.frames = logFrames;
    e.rc = rc;
    trace->add(e);
}

void Checkpointer::catchUp() {
    std::unique_lock<std::mutex> pass(passMutex_, std::try_to_lock);
    if (!pass.owns_lock() || !ready_.load(std::memory_order_acquire)) return;
    sqlite3* db = db_->handle();
    const std::int64_t started = WriteTrace::now();
    auto deadline = std::chrono::steady_clock::now() + kRestartWait;
    sqlite3_busy_handler(db, &untilDeadline, &deadline);
    int logFrames = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &copied);
    sqlite3_busy_timeout(db, SqliteDatabase::kBusyTimeoutMs);
    // Should readers on old frames have held it back, or the log not start over, the next
    // try comes `soft` frames later; the commit that starts it over sets the bound back (see
    // onCommit), and none comes before the caller lets go of the write lock.
    nextRestart_ = logFrames + soft_;
    ready_.store(false, std::memory_order_release);
    record(WriteTrace::Kind::RESTART, started, copied, logFrames, rc);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) BW_LOG_WARN("write-ahead log checkpoint failed: ", sqlite3_errmsg(db));
}

int Checkpointer::pass(int& logFrames) {
    int copied = 0;
    const std::int64_t started = WriteTrace::now();
    const int rc = sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    record(WriteTrace::Kind::CHECKPOINT, started, copied, logFrames, rc);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        BW_LOG_WARN("write-ahead log checkpoint failed: ", sqlite3_errmsg(db_->handle()));
    return rc;
}

void Checkpointer::loop() {
    // Its passes wait for the disk and are never in a hurry: when it wakes, it waits for the
    // running thread's slice instead of pushing the writer or a worker off its core.
    sched_param batch{};
    ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &batch);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return wanted_ || stopping_; });
            if (stopping_) return;
            wanted_ = false;
        }
        // Waiting for the writer's catch-up: a pass now would only hold that up.
        if (ready_.load(std::memory_order_acquire)) continue;
        std::lock_guard<std::mutex> hold(passMutex_);
        int logFrames = 0;
        if (pass(logFrames) == SQLITE_OK && logFrames >= nextRestart_.load()) ready_.store(true, std::memory_order_release);
    }
}

}  // namespace server
