#pragma once
// This process's presence among the server processes sharing one database: a heartbeat
// (with the game listeners it serves, for the server-info answer) every few seconds, and
// after each beat the settlement of cycles left open by processes whose heartbeat stopped.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace server {

class GameServer;
class PlayerStore;

class ProcessHeartbeat {
public:
    // Beats once before it returns, so the listeners are listed from the start.
    // `publicHost`: named instead of a listener bound to every address (0.0.0.0).
    ProcessHeartbeat(PlayerStore& store, GameServer& game, int intervalMs, bool settleOthers,
                     const std::string& publicHost = "");
    // Stops beating and takes this process off the list.
    ~ProcessHeartbeat();
    ProcessHeartbeat(const ProcessHeartbeat&) = delete;
    ProcessHeartbeat& operator=(const ProcessHeartbeat&) = delete;

    static std::int64_t unixNow();

private:
    void beat();
    void loop();

    PlayerStore& store_;
    GameServer& game_;
    const int intervalMs_;
    const bool settleOthers_;
    std::string hosts_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server
