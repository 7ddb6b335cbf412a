/*
 * Stores and drops the counts behind get(), which notes a shard's write counter before loading and
 * passes it to keep() to compare afterwards.
 */
#include "storage/PollCache.h"

namespace server {

PollCache::PollCache(std::int64_t maxAgeMs, Clock clock) : maxAgeMs_(maxAgeMs < 0 ? 0 : maxAgeMs), clock_(std::move(clock)) {}

void PollCache::keep(Shard& shard, std::int64_t id, const PollCounts& counts, std::int64_t loadedAt, std::uint64_t seen) {
    if (maxAgeMs_ == 0) return;
    std::lock_guard<std::mutex> lock(shard.mutex);
    // A write committed while we read: what we read may predate it.
    if (shard.writes != seen) return;
    // Refreshing a player already held adds no entry, so a full shard is not emptied for it.
    if (shard.entries.size() >= kMaxPerShard && !shard.entries.count(id)) shard.entries.clear();
    shard.entries[id] = Entry{counts, loadedAt};
}

void PollCache::invalidate(std::int64_t id) {
    Shard& shard = shardOf(id);
    std::lock_guard<std::mutex> lock(shard.mutex);
    // Counted even when no entry exists, since a load for this player may be under way.
    ++shard.writes;
    shard.entries.erase(id);
}

void PollCache::invalidateAll() {
    for (Shard& shard : shards_) {
        std::lock_guard<std::mutex> lock(shard.mutex);
        ++shard.writes;
        shard.entries.clear();
    }
}

// Shards are locked in turn, so concurrent changes can make the total inexact.
std::size_t PollCache::size() {
    std::size_t n = 0;
    for (Shard& shard : shards_) {
        std::lock_guard<std::mutex> lock(shard.mutex);
        n += shard.entries.size();
    }
    return n;
}

}  // namespace server
