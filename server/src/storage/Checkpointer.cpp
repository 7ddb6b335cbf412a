/*
 * Moves checkpoint work off the writer's thread: onCommit() runs there after a commit to the
 * write-ahead log, compares the log's frame count with the two limits, and either wakes loop() or
 * checkpoints on the spot.
 */
#include "storage/Checkpointer.h"

#include <sqlite3.h>

#include "core/Log.h"
#include "storage/SqliteDatabase.h"

namespace server {

// thread_ is declared last, so the connection, lock and flags exist before loop() starts using
// them.
Checkpointer::Checkpointer(const std::string& path, int softFrames, int hardFrames)
    : db_(std::make_unique<SqliteDatabase>(path)), soft_(softFrames), hard_(hardFrames), thread_([this] { loop(); }) {}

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

int Checkpointer::onCommit(void* self, sqlite3* db, const char* schema, int frames) {
    auto* me = static_cast<Checkpointer*>(self);
    if (frames >= me->hard_) {
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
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
            // Cleared before the checkpoint, so commits that arrive during it can ask for another
            // pass.
            wanted_ = false;
        }
        int logFrames = 0;
        int copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            BW_LOG_WARN("write-ahead log checkpoint failed: ", sqlite3_errmsg(db_->handle()));
    }
}

}  // namespace server
