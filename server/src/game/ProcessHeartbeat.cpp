/*
 * Announces this process in the shared store at a fixed interval from its own thread and, if asked
 * to, settles orphaned cycles after each beat. The game server must already be started, since its
 * bound endpoints are read once, at construction.
 */
#include "game/ProcessHeartbeat.h"

#include <chrono>

#include "core/Log.h"
#include "game/GameServer.h"
#include "storage/PlayerStore.h"

namespace server {

// Wall-clock time, because a monotonic clock has no common origin between machines.
std::int64_t ProcessHeartbeat::unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

ProcessHeartbeat::ProcessHeartbeat(PlayerStore& store, GameServer& game, int intervalMs, bool settleOthers,
                                   const std::string& publicHost)
    : store_(store), game_(game), intervalMs_(intervalMs < 50 ? 50 : intervalMs), settleOthers_(settleOthers) {
    for (const HostPort& hp : game_.endpoints()) {
        if (!hosts_.empty()) hosts_ += ';';
        const bool any = hp.host == "0.0.0.0" && !publicHost.empty();
        hosts_ += (any ? publicHost : hp.host) + ":" + std::to_string(hp.port);
    }
    // Not guarded as in beat(): a failure here leaves the constructor, before any thread exists.
    store_.heartbeat(unixNow(), hosts_);
    thread_ = std::thread([this] { loop(); });
}

ProcessHeartbeat::~ProcessHeartbeat() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // Joined before leaving the list, or a late beat could enter this process again.
    thread_.join();
    try {
        store_.leaveCluster();
    } catch (const std::exception& e) {
        BW_LOG_WARN("leaving the process list failed: ", e.what());
    }
}

void ProcessHeartbeat::beat() {
    try {
        store_.heartbeat(unixNow(), hosts_);
        if (settleOthers_) game_.settleOrphans();
    } catch (const std::exception& e) {
        BW_LOG_WARN("heartbeat failed: ", e.what());
    }
}

void ProcessHeartbeat::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(intervalMs_), [this] { return stopping_; })) {
        // Released during the beat, so the destructor can set stopping_ without waiting for the
        // database.
        lock.unlock();
        beat();
        lock.lock();
    }
}

}  // namespace server
