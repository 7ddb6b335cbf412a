#pragma once
// The lobby's counter poll answered from memory: each player's counts as last read from the
// database, kept until a write that changes one of them drops them (invalidate(), called
// once that write has committed; another process's writes arrive as notices) or until they
// are `maxAgeMs` old. The age bounds what a write of another process can leave unseen when
// no notice comes for it (a notice lost while reconnecting, a command-line tool on a shared
// SQLite folder).
//
// A read that raced a write is not kept: each shard counts the writes it has seen, and counts
// loaded while that number moved are answered but not stored, so a local write is always in
// the next poll. The players are spread over shards with a lock each, so the polling threads
// do not all wait on one lock.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace server {

// Unread mail, untaken gifts, and whether the player holds a giveaway entry not drawn yet.
struct PollCounts {
    int mail = 0;
    int gifts = 0;
    bool giveawayWaiting = false;
};

class PollCache {
public:
    // Milliseconds on a clock that never steps back.
    using Clock = std::function<std::int64_t()>;
    static std::int64_t steadyMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // `maxAgeMs` 0: nothing is kept, every poll loads.
    explicit PollCache(std::int64_t maxAgeMs, Clock clock = &PollCache::steadyMs);
    PollCache(const PollCache&) = delete;
    PollCache& operator=(const PollCache&) = delete;

    // The player's counts: from memory while fresh, else `load(id)` (a database read, made
    // without any of the cache's locks held).
    template <class Load>
    PollCounts get(std::int64_t id, Load&& load) {
        Shard& shard = shardOf(id);
        std::uint64_t seen = 0;
        const std::int64_t now = clock_();
        {
            std::lock_guard<std::mutex> lock(shard.mutex);
            auto it = shard.entries.find(id);
            if (it != shard.entries.end() && now - it->second.loadedAt < maxAgeMs_) return it->second.counts;
            seen = shard.writes;
        }
        const PollCounts counts = load(id);
        keep(shard, id, counts, now, seen);
        return counts;
    }

    // A committed write changed the player's counts: the next poll loads them.
    void invalidate(std::int64_t id);
    // A write changed counts of players not known one by one (a giveaway draw).
    void invalidateAll();

    // Players held now (tests).
    std::size_t size();

private:
    struct Entry {
        PollCounts counts;
        std::int64_t loadedAt = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::int64_t, Entry> entries;
        std::uint64_t writes = 0;  // invalidations seen, under `mutex`
    };
    static constexpr std::size_t kShards = 64;
    // Beyond this many players in one shard the shard starts afresh (an idle player's counts
    // are not worth keeping past their age anyway).
    static constexpr std::size_t kMaxPerShard = 4096;

    Shard& shardOf(std::int64_t id) { return shards_[static_cast<std::uint64_t>(id) % kShards]; }
    void keep(Shard& shard, std::int64_t id, const PollCounts& counts, std::int64_t loadedAt, std::uint64_t seen);

    const std::int64_t maxAgeMs_;
    const Clock clock_;
    std::array<Shard, kShards> shards_;
};

}  // namespace server
