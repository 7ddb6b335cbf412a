#pragma once
// The lobby against the reference server on 127.0.0.1, driven by taps as a player would:
// engine on an injected clock (the server's clock follows it, so an advert runs its length
// on both), null renderer and audio, the real popup templates and the localised texts.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/ServerHarness.h"

namespace engine {
class Engine;
class GameObject;
class Platform;
}  // namespace engine
class WebSetup;

namespace rewards_test {

class RewardsLobby {
public:
    static constexpr std::int64_t kMedals = 299;

    RewardsLobby();
    ~RewardsLobby();

    testing_server::Harness& server() { return *server_; }
    engine::Engine& eng() { return *engine_; }
    engine::Platform& platform() { return *platform_; }
    std::int64_t id() const { return id_; }

    // Loads the lobby scene.
    void enterLobby();
    // One frame of 1/60 s (no time passes while a transfer is in flight).
    void frame();
    bool runUntil(const std::function<bool()>& pred, double maxSeconds = 30);
    void runSeconds(double seconds);

    engine::GameObject* shown(const std::string& popup) const;
    void tap(const engine::GameObject& object);
    // Taps the child `path` of the shown popup (or of the lobby when popup is "Menu").
    void tap(const std::string& popup, const std::string& path);
    // A flick from (x, y) by dx design pixels over `seconds`.
    void swipe(float x, float y, float dx, double seconds);
    std::string labelText(const std::string& popup, const std::string& path) const;
    std::string messageBoxText() const;

    // The stored row of the player, and single numbers from the database.
    std::int64_t dbNumber(const std::string& sql) const;
    // Watches the advert on the sheet to its end and closes it; true when the sheet showed.
    bool watchAdToTheEnd();

    int focusLost = 0;
    int focusGained = 0;

private:
    testing_server::TempDir dir_;
    std::unique_ptr<testing_server::Harness> server_;
    std::unique_ptr<engine::Engine> engine_;
    engine::Platform* platform_ = nullptr;
    std::unique_ptr<WebSetup> web_;
    std::int64_t id_ = 0;
    std::int64_t serverStart_ = 0;
};

}  // namespace rewards_test
