#pragma once
// Copies the write-ahead log back into the database file on its own thread and connection,
// so the writer never waits for a checkpoint's disk flushes. The writer connection's commit
// hook (onCommit) runs after each commit; past `soft` frames this thread runs a passive
// checkpoint (it never blocks readers or the writer).
// A passive checkpoint never lets the log start over: only a write that begins once every
// frame has been copied back writes at the start of the log again, and a busy writer always
// begins its next batch before this thread has caught up with its last one, so the log would
// grow without end. Past `restart` frames the writer therefore copies what is left itself,
// right after its commit (waiting a moment at most for readers still on old frames), and its
// next batch starts the log over. That bounds the log's size, and the pause it costs comes
// once per `restart` frames; a try that readers held back is repeated `soft` frames later.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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

private:
    static int onCommit(void* self, sqlite3* db, const char* schema, int frames);
    void loop();

    std::unique_ptr<SqliteDatabase> db_;
    const int soft_;
    const int restart_;
    int nextRestart_;     // log frames at which the writer next catches up itself
    int lastFrames_ = 0;  // the log's frames after the last commit
    std::atomic<bool> restartWanted_{false};  // the writer waits for this thread's pass to end
    std::mutex passMutex_;                    // held through each checkpoint
    sqlite3* writer_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server
