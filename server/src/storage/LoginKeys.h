#pragma once
// The login keys already read from the database, kept current by the writer of the column
// (set()) and by the other processes' notices (drop()). The players are spread over shards
// with a lock each, so the threads checking keys (every web request and game request of a
// signed-in player) do not all meet on one lock. A key read from the database is kept only
// when no key of its shard was issued or dropped while it was read.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class LoginKeys {
public:
    // True when `key` is the one held for `id`. Otherwise `seen` is set for keep().
    bool holds(std::int64_t id, const std::string& key, std::uint64_t& seen) {
        Shard& shard = shardOf(id);
        std::lock_guard<std::mutex> lock(shard.mutex);
        if (auto it = shard.keys.find(id); it != shard.keys.end() && it->second == key) return true;
        seen = shard.changes;
        return false;
    }
    // The key read from the database after holds() answered false with `seen`.
    void keep(std::int64_t id, std::string key, std::uint64_t seen) {
        Shard& shard = shardOf(id);
        std::lock_guard<std::mutex> lock(shard.mutex);
        if (shard.changes == seen) shard.keys[id] = std::move(key);
    }
    // A key issued here, once stored.
    void set(std::int64_t id, const std::string& key) {
        Shard& shard = shardOf(id);
        std::lock_guard<std::mutex> lock(shard.mutex);
        ++shard.changes;
        shard.keys[id] = key;
    }
    // A key issued elsewhere: the next check reads the database.
    void drop(std::int64_t id) {
        Shard& shard = shardOf(id);
        std::lock_guard<std::mutex> lock(shard.mutex);
        ++shard.changes;
        shard.keys.erase(id);
    }

    // Every key: the database was changed from outside.
    void dropAll() {
        for (Shard& shard : shards_) {
            std::lock_guard<std::mutex> lock(shard.mutex);
            ++shard.changes;
            shard.keys.clear();
        }
    }

private:
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::int64_t, std::string> keys;
        std::uint64_t changes = 0;  // keys issued or dropped, under `mutex`
    };
    static constexpr std::size_t kShards = 64;
    Shard& shardOf(std::int64_t id) { return shards_[static_cast<std::uint64_t>(id) % kShards]; }

    std::array<Shard, kShards> shards_;
};

}  // namespace server
