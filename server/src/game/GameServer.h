#pragma once
// The game server: TCP listeners, one epoll set that watches every connection, a small pool
// of workers that each wait on it and read and handle the requests of a connection that has
// bytes (one worker at a time per connection, so its requests keep their order), a pinger that
// also closes silent connections and those that never ask for a player, and the
// per-request rules. Thousands of connections cost a descriptor and a little memory each,
// not a thread. Every balance change goes through PlayerStore in one transaction.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/ServerConfig.h"
#include "game/GameRules.h"

namespace server {

class CycleHistory;
class GameConnection;
class PlayerStore;

class GameServer {
public:
    GameServer(const ServerConfig& config, PlayerStore& store, const GameRules& rules, std::uint64_t seed);
    ~GameServer();

    // Binds every listener; false with `error` when one cannot be bound.
    bool start(std::string& error);
    void stop();

    // Bound listeners, in configuration order (ports resolved when 0 was asked).
    const std::vector<HostPort>& endpoints() const { return bound_; }

    // A new login key was issued: every open connection of the player gets 1001 and closes.
    void kickPlayer(std::int64_t playerId);
    // The same for the connections of the player whose key is no longer the current one
    // (a key issued by any process sharing the database).
    void kickStale(std::int64_t playerId);
    // Settles, as a lost link would, every cycle a run that ended left open (a process
    // killed or stopped, or one not heard of for the configured lease).
    void settleOrphans();
    // Sends a notice (type 1000, kind 0) to every connection.
    void broadcastNotice(const std::string& text);
    std::size_t connectionCount();

    // Cuts, decodes and handles `bytes` as if they had arrived on `conn`; false once the
    // connection should close. The workers feed it what they read; fuzzing feeds it
    // directly (a connection that no listener accepted works the same way).
    bool receive(GameConnection& conn, GameMessages::Bytes bytes);
    // Settles a connection that is over, as a lost link is settled.
    void settleClosed(GameConnection& conn);

    // Milliseconds since start; replaced by tests through the config's timing fields only.
    std::int64_t nowMs() const;

private:
    struct Listener {
        int fd = -1;
        std::thread thread;
    };

    void acceptLoop(int listenFd);
    void workLoop();
    // Reads what the connection has and handles every whole request in it; false when the
    // connection is over.
    bool serve(GameConnection& conn);
    // Settles and forgets a connection that is over (on the worker that saw it end).
    void finish(const std::shared_ptr<GameConnection>& conn);
    void pingLoop();
    // Handles one decompressed request; false closes the connection.
    bool handle(GameConnection& conn, GameMessages::Bytes message, Rng& rng);
    bool requireKey(GameConnection& conn, const std::string& key);
    void onClosed(GameConnection& conn, Rng& rng);


    const ServerConfig& config_;
    PlayerStore& store_;
    const GameRules& rules_;
    std::uint64_t seed_;
    std::vector<HostPort> bound_;
    std::vector<Listener> listeners_;
    std::atomic<bool> running_{false};
    int wakeFd_ = -1;
    std::thread pinger_;
    std::mutex mutex_;
    std::map<std::uint64_t, std::shared_ptr<GameConnection>> connections_;
    int epollFd_ = -1;
    std::vector<std::thread> workers_;
    std::atomic<std::uint64_t> nextId_{1};
    // Connections open per client address, and the cap on all of them (see ServerConfig).
    std::map<std::string, int> perAddress_;
    std::size_t connectionCap_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::uint64_t keyNotice_ = 0;
    std::mutex orphanMutex_;
    std::uint64_t orphanRounds_ = 0;
    std::unique_ptr<CycleHistory> history_;  // each player's recent cycles, as decided
};

}  // namespace server
