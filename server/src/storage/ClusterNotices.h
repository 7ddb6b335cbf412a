#pragma once
// Notices that must reach every server process sharing the database ("key": a player got a
// new login key). On PostgreSQL they travel over LISTEN/NOTIFY: publish() sends one and a
// thread of our own, on a connection of its own, hands every arriving one (ours included)
// to the subscribers. On SQLite there is one process, so publish() calls them directly.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace server {

class DatabasePool;
class PgDatabase;

class ClusterNotices {
public:
    using Handler = std::function<void(const std::string& payload)>;

    explicit ClusterNotices(DatabasePool& pool);
    ~ClusterNotices();
    ClusterNotices(const ClusterNotices&) = delete;
    ClusterNotices& operator=(const ClusterNotices&) = delete;

    // `topic`: letters only; `payload`: short text (a player id). Returns once sent.
    void publish(const std::string& topic, const std::string& payload);
    // Calls `handler` for every notice of `topic` until unsubscribe(token). Handlers run on
    // the listening thread (PostgreSQL) or the publisher's (SQLite): keep them short.
    std::uint64_t subscribe(const std::string& topic, Handler handler);
    void unsubscribe(std::uint64_t token);

    // Notices received so far (tests wait on it).
    std::uint64_t received() const { return received_.load(); }

private:
    void deliver(const std::string& notice);
    void listen();

    DatabasePool& pool_;
    std::unique_ptr<PgDatabase> listener_;
    int wakeFd_ = -1;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex mutex_;  // held while a handler runs, so unsubscribe() waits for it
    std::map<std::uint64_t, std::pair<std::string, Handler>> handlers_;
    std::uint64_t nextToken_ = 1;
    std::atomic<std::uint64_t> received_{0};
};

}  // namespace server
