#include "storage/Checkpointer.h"

#include <sqlite3.h>

#include <chrono>

#include "core/Log.h"
#include "storage/SqliteDatabase.h"

namespace server {

namespace {

// How long the writer waits for readers still on old frames before it leaves the log as it is.
constexpr auto kRestartWait = std::chrono::microseconds(500);

// Busy handler for the writer's own checkpoint: yields until the deadline, then gives up.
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
    sqlite3_wal_autocheckpoint(writer_, 1000);  // back to SQLite's own checkpoints
    writer_ = nullptr;
}

int Checkpointer::onCommit(void* self, sqlite3* db, const char* schema, int frames) {
    auto* me = static_cast<Checkpointer*>(self);
    if (frames < me->lastFrames_) me->nextRestart_ = me->restart_;  // the log started over
    me->lastFrames_ = frames;
    if (frames >= me->nextRestart_) {
        // On the writer, after its commit. A pass of this thread under way holds the
        // checkpoint lock: no new pass starts, and the next commit tries again.
        me->restartWanted_ = true;
        std::unique_lock<std::mutex> pass(me->passMutex_, std::try_to_lock);
        if (!pass.owns_lock()) return SQLITE_OK;
        // Everything copied back, so the writer's next batch begins on the database alone
        // and writes its frames at the start of the log.
        auto deadline = std::chrono::steady_clock::now() + kRestartWait;
        sqlite3_busy_handler(db, &untilDeadline, &deadline);
        const int rc = sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
        sqlite3_busy_timeout(db, SqliteDatabase::kBusyTimeoutMs);
        me->restartWanted_ = false;
        // Should readers on old frames have held it back, or the log not start over, the
        // next try comes `soft` frames later, so such a log pays only now and then.
        me->nextRestart_ = frames + me->soft_;
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            BW_LOG_WARN("write-ahead log checkpoint failed: ", sqlite3_errmsg(db));
    } else if (frames >= me->soft_) {
        {
            std::lock_guard<std::mutex> lock(me->mutex_);
            me->wanted_ = true;
        }
        me->wake_.notify_one();
    }
    return SQLITE_OK;
}

void Checkpointer::loop() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return wanted_ || stopping_; });
            if (stopping_) return;
            wanted_ = false;
        }
        // The writer waits to start the log over: it copies what is left itself.
        if (restartWanted_) continue;
        std::lock_guard<std::mutex> pass(passMutex_);
        int logFrames = 0;
        int copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            BW_LOG_WARN("write-ahead log checkpoint failed: ", sqlite3_errmsg(db_->handle()));
    }
}

}  // namespace server
