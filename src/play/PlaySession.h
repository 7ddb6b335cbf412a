#pragma once
// Straight into a machine room without the title and lobby screens, for development runs
// and end-to-end tests: the same calls the boot and the lobby make, in order.
//
//   cipher key -> server info ("GetServerInfo.php") -> "localize" and the data tables ->
//   sign-in (a fresh account through "Join.php" when no ID is given, then "Login.php") ->
//   "GetUserInfo.php" with a new login key -> the remote templates "Reel", "HitAction" and
//   the creatures -> room stake -> game-server connect -> scene "Game" (or, for the lobby,
//   scene "Menu" without the game server).
//
// Needs a running engine with the web channel attached (WebSetup) and the scenes
// registered. The session object survives the scene change and stays afterwards with its
// final state. Main thread only.

#include <memory>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Engine;
class Routine;
}  // namespace engine

class PlaySession : public engine::Component {
public:
    enum class State { Running, InGame, InLobby, Failed };

    struct Options {
        int room = 100;          // stake per drop: 100, 500, 1000 or 10000
        std::string userId;      // empty: register a fresh player
        std::string password;
        std::string freshPrefix = "dev";  // sign-in IDs of fresh players start with this
        bool lobby = false;      // end in the lobby (scene "Menu") instead of the room
    };

    // Starts a session in the running engine (replacing none: call once per run).
    static PlaySession& begin(engine::Engine& engine, Options options);
    // The session of the running engine, or nullptr.
    static PlaySession* find(engine::Engine& engine);

    State state() const { return state_; }
    // Why the session failed ("" while it has not).
    const std::string& error() const { return error_; }
    // Sign-in ID used (the generated one for a fresh player) and its password.
    const std::string& userId() const { return options_.userId; }
    const std::string& password() const { return options_.password; }

private:
    engine::Routine run();
    engine::Routine loadCreatures();
    void fail(std::string why);

    Options options_;
    State state_ = State::Running;
    std::string error_;
    std::shared_ptr<bool> creaturesDone_ = std::make_shared<bool>(false);
};
