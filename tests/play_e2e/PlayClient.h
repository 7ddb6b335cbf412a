#pragma once
// The whole client against the reference server on 127.0.0.1: engine on an injected clock,
// null renderer and null audio, platform in temporary folders, the web channel, popups and
// the play scene, entered through PlaySession exactly as the dev option does.
//
// Frames advance the clock by a fixed step; while an HTTP transfer is in flight they run
// with no time passing, and the clock is never let run more than kMaxSpeed times ahead of
// the wall clock, so the server's pings keep the link alive: the server checks its ping timer
// every 100 ms of wall time, which at 20 times speed is 2 s of game time, well inside the
// client's 6 s silence watch.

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

struct Options {
    int room = 100;
    std::int64_t medals = 5'000'000;
    std::int64_t spin = 0;
    std::int64_t gift = 0;
    std::uint32_t seed = 20240601;
    double dt = 1.0 / 30.0;
    // The UI's drawing backend; unset (or returning null) draws nothing.
    std::function<std::unique_ptr<engine::RenderBackend>()> makeBackend;
};

class PlayClient {
public:
    static constexpr double kMaxSpeed = 20.0;

    explicit PlayClient(Options options = {});
    ~PlayClient();

    // Signs in the prepared player and enters the room; true once the play scene runs and
    // the server has sent the user's data.
    bool enter();

    void frame();
    // Frames until `pred` holds; false after `maxSeconds` of simulated time.
    bool runUntil(const std::function<bool()>& pred, double maxSeconds);
    void runSeconds(double seconds);
    double now() const;

    // A tap at the object's centre through the headless input.
    void tap(const engine::GameObject& object);
    engine::GameObject* shownPopup(const std::string& name) const;

    std::optional<server::Player> stored();
    testing_server::Harness& server() { return *server_; }
    engine::Engine& eng() { return *engine_; }
    std::int64_t playerId() const { return playerId_; }
    int quits = 0;

private:
    Options options_;
    testing_server::TempDir dir_;
    std::unique_ptr<testing_server::Harness> server_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<WebSetup> web_;
    std::int64_t playerId_ = 0;
    std::string account_, password_;
    double wallStart_ = 0;
};

}  // namespace play_e2e
