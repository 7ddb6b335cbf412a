#pragma once
// The whole client against the reference server on 127.0.0.1: engine on an injected clock,
// null renderer and null audio, platform in temporary folders, the web channel, popups and
// the play scene, entered through PlaySession exactly as the dev option does.
//
// Frames advance the clock by a fixed step; while an HTTP transfer is in flight they run
// with no time passing. The clock never runs faster than Options::maxSpeed (by default
// kMaxSpeed) times the wall clock, measured from the last moment it was on pace, so time
// lost to a transfer or a slow frame is not made up in a burst. The server pings every 2 ms
// of wall time, 0.8 s of game time at 400 times speed, well inside the client's silence
// watch (the link drops after 6 to 9 s of game time without a message); Options::holdForPings
// covers a ping that comes late on a busy machine. Frames with no time passing still read the
// game link, one message a frame, as the play scene's fixed step does: the server counts its
// own silence limit in wall time and would otherwise close the link of a client that only
// waits.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/ServerHarness.h"
#include "storage/PlayerStore.h"

namespace engine {
class Engine;
class Resources;
class GameObject;
class RenderBackend;
}  // namespace engine
class WebSetup;

namespace play_e2e {

inline constexpr double kDefaultSpeed = 400.0;

struct Options {
    int room = 100;
    std::int64_t medals = 5'000'000;
    std::int64_t spin = 0;
    std::int64_t gift = 0;
    std::uint32_t seed = 20240601;
    double dt = 1.0 / 30.0;
    // Most game seconds run per wall second (see above).
    double maxSpeed = kDefaultSpeed;
    // When the silence watch has counted two silent periods on a connected link and nothing
    // waits in the receive queue, the clock waits (up to kPingHoldSeconds of wall time) for
    // the server's next message, so a late ping at a high speed does not drop the link. A
    // link that stays silent past the wait still drops as it would.
    bool holdForPings = true;
    // The server's allocator settings for its per-message buffers (no trimming of freed
    // memory); off when the process's resident memory is the figure measured, so the heap
    // behaves as in the client's own process.
    bool tuneServerAllocator = true;
    // Wall milliseconds the server lets a game link stay silent before it closes it; 0 keeps
    // the server's own limit.
    int serverSilenceMs = 0;
    // The UI's drawing backend; unset (or returning null) draws nothing.
    std::function<std::unique_ptr<engine::RenderBackend>()> makeBackend;
};

class PlayClient {
public:
    static constexpr double kMaxSpeed = kDefaultSpeed;
    static constexpr double kPingHoldSeconds = 0.5;
    static constexpr double kPatienceSpeed = 20.0;

    explicit PlayClient(Options options = {});
    ~PlayClient();

    // Signs in the prepared player and enters the room; true once the play scene runs and
    // the server has sent the user's data.
    bool enter();

    void frame();
    // Frames until `pred` holds; false after `maxSeconds` of simulated time. The server's
    // answers take wall time, so a wait gives up no sooner than it would at kPatienceSpeed:
    // past `maxSeconds` the clock stands still and only answers already on their way land.
    bool runUntil(const std::function<bool()>& pred, double maxSeconds);
    void runSeconds(double seconds);
    // Frames until the medals, spin credit and G-Coin shown equal the server's stored ones
    // (answers still on their way land first); false when they still differ.
    bool countersReachStore(double maxSeconds = 5);
    double now() const;

    // A tap at the object's centre through the headless input.
    void tap(const engine::GameObject& object);
    engine::GameObject* shownPopup(const std::string& name) const;

    std::optional<server::Player> stored();
    testing_server::Harness& server() { return *server_; }
    engine::Engine& eng() { return *engine_; }
    std::int64_t playerId() const { return playerId_; }
    int quits = 0;
    // Times the clock waited for a late server message (holdForPings), and the wall seconds.
    int pingHolds = 0;
    double pingHeldSeconds = 0;

private:
    Options options_;
    testing_server::TempDir dir_;
    std::unique_ptr<testing_server::Harness> server_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<WebSetup> web_;
    std::int64_t playerId_ = 0;
    std::string account_, password_;
    void holdForPing();
    // The pace's anchor: wall and game time of the last moment the clock was on pace.
    double paceWall_ = 0, paceGame_ = 0;
    bool holdTimedOut_ = false;
};

}  // namespace play_e2e
