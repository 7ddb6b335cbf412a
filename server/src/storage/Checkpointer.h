#pragma once
// Copies the write-ahead log back into the database file on its own thread and connection,
// so the writer never waits for a checkpoint's disk flushes. The writer connection's commit
// hook calls walGrew(); past `soft` frames this thread runs a passive checkpoint (it never
// blocks readers or the writer). Past `hard` frames (the thread cannot keep up) the writer
// checkpoints inline, which bounds the log's size.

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
    Checkpointer(const std::string& path, int softFrames = 1000, int hardFrames = 50000);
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
    const int hard_;
    sqlite3* writer_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server
