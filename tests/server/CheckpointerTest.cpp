// The write-ahead log under a writer that never pauses and readers that never stop: it must
// start over now and then instead of growing with every commit, and lose nothing doing so.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "ServerHarness.h"
#include "storage/Checkpointer.h"
#include "storage/Database.h"
#include "storage/DatabasePool.h"
#include "storage/SqliteDatabase.h"
#include "storage/WriteQueue.h"
#include "storage/WriteTrace.h"

namespace {

using server::SqliteDatabase;

TEST(Checkpointer, TheLogStartsOverUnderConstantWritesAndReads) {
    testing_server::TempDir dir;
    const std::string path = (dir.path / "log.db").string();
    SqliteDatabase writer(path);
    writer.execScript("CREATE TABLE counter(id INTEGER PRIMARY KEY, n INTEGER NOT NULL); INSERT INTO counter VALUES (1, 0);");
    constexpr int kSoft = 10, kRestart = 100, kCommits = 4000;
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            SqliteDatabase db(path);
            while (!done) {
                server::Statement& s = db.prepare("SELECT n FROM counter WHERE id = 1");
                if (s.step()) ++reads;
                s.reset();
                // Readers one after another, as the workers' reads come, not one unbroken read.
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
    int restarts = 0;
    {
        server::Checkpointer checkpoints(path, kSoft, kRestart);
        checkpoints.attach(writer.handle());
        int frames = 0;
        for (int i = 0; i < kCommits; ++i) {
            // Between two transactions, as the store's writer does after each batch.
            if (checkpoints.catchUpReady()) checkpoints.catchUp();
            // Each commit a page or two of the log, as the writer's batches make them, and
            // one after another at a pace the checkpoint thread can follow on a loaded disk.
            server::Database::Transaction tx(writer);
            writer.prepare("UPDATE counter SET n = n + 1 WHERE id = 1").exec();
            writer.prepare("INSERT INTO counter(n) VALUES (?)").bind(1, i).exec();
            tx.commit();
            if (checkpoints.lastFrames() < frames) ++restarts;
            frames = checkpoints.lastFrames();
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        checkpoints.detach();
    }
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_GT(reads.load(), 0);
    // A log that never started over would hold every commit's frames, a page or more each;
    // one that starts over holds those of the commits since (past the bound by what came
    // while the checkpoint thread caught up).
    EXPECT_GE(restarts, 2) << "the log grew with the commits";
    const auto logPages = std::filesystem::file_size(path + "-wal") / 4096;
    EXPECT_LT(logPages, static_cast<std::uintmax_t>(kCommits)) << "the log grew with the commits";
    server::Statement& count = writer.prepare("SELECT n, (SELECT COUNT(*) FROM counter) FROM counter WHERE id = 1");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.columnInt(0), kCommits);
    EXPECT_EQ(count.columnInt(1), kCommits + 1);
    count.reset();
}

// The store's writer queue does the catch-up between its batches: its log starts over past
// the default bound instead of holding every commit, while readers keep reading. However slow
// the disk, that happens once the checkpoint thread has copied the bulk back, so the writes
// run on until the log has started over twice (or far past a log that never does).
TEST(Checkpointer, TheWriteQueueKeepsTheLogBounded) {
    testing_server::TempDir dir;
    const std::string path = (dir.path / "queue.db").string();
    server::DatabasePool pool(path);
    pool.lease()->execScript("CREATE TABLE blobs(id INTEGER PRIMARY KEY, v BLOB NOT NULL)");
    // Four frames or so per write (a leaf, two overflow pages, the table's root); the default
    // bound is 20,000 frames.
    constexpr int kMostWrites = 40000;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        auto db = pool.lease();
        while (!done) {
            // Short reads by the key, as the game requests make them.
            server::Statement& s = db->prepare("SELECT length(v) FROM blobs WHERE id = (SELECT MAX(id) FROM blobs)");
            s.step();
            s.reset();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    int written = 0, restarts = 0;
    {
        server::WriteQueue queue(pool);
        server::WriteTrace& trace = queue.startTrace();
        // A restart shows as a batch that leaves fewer frames in the log than the one before.
        auto countRestarts = [&] {
            int n = 0, frames = 0;
            for (const auto& e : trace.events()) {
                if (e.kind != server::WriteTrace::Kind::BATCH && e.kind != server::WriteTrace::Kind::INLINE_BATCH) continue;
                if (e.frames < frames) ++n;
                frames = e.frames;
            }
            return n;
        };
        const std::vector<unsigned char> blob(8000, 7);
        while (written < kMostWrites && (written % 1000 != 0 || (restarts = countRestarts()) < 2)) {
            queue.run([&](server::Database& db) {
                db.prepare("INSERT INTO blobs(v) VALUES (?)").bindBlob(1, blob.data(), blob.size()).exec();
            });
            ++written;
        }
        restarts = countRestarts();
    }
    done = true;
    reader.join();
    EXPECT_GE(restarts, 2) << "the log did not start over past its bound in " << written << " writes";
    auto db = pool.lease();
    server::Statement& count = db->prepare("SELECT COUNT(*) FROM blobs");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.columnInt(0), written);
    count.reset();
}

}  // namespace
