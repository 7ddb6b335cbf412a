#pragma once
// The lobby of the real client against the reference server on 127.0.0.1, with the
// generated asset catalogue (so fish and prop templates load), for tests that tap through
// the shop, the inventory, the collection and the aquarium and then read the database.
// The client can be shut and started again on the same server ("a restart"). Frames run
// the engine's clock by 1/60 s; while an HTTP transfer is in flight no time passes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/bot/UiDriver.h"
#include "server/ServerHarness.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine
class WebSetup;

namespace economy_test {

class EconomyClient {
public:
    EconomyClient();
    ~EconomyClient();

    // A fresh client process in the lobby, signed in as the prepared player, with the
    // aquarium answer applied. False when the lobby did not come up.
    bool startClient();
    void stopClient();

    bool runUntil(const std::function<bool()>& done, double maxSeconds = 30);
    void frames(int n);
    void seconds(double s);

    // Taps `path` below the shown popup `popup` once it is there (false after the wait).
    bool tapIn(const std::string& popup, const std::string& path);
    // Taps the active scene object `name`.
    bool tapObject(const std::string& name);
    // Taps OK of the shown message box (waiting for it); returns its text, "" when none came.
    std::string confirmBox();
    bool popupShown(const std::string& name) const;

    // The stored balances, and the first column of the first row of `sql` (-1: no row).
    std::int64_t medal();
    std::int64_t gift();
    std::int64_t scalar(const std::string& sql);

    testing_server::Harness& server() { return *server_; }
    engine::Engine& eng() { return *engine_; }
    UiDriver& ui() { return *ui_; }
    std::int64_t playerId() const { return playerId_; }
    int quits = 0;

private:
    testing_server::TempDir dir_;
    std::unique_ptr<testing_server::Harness> server_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<WebSetup> web_;
    std::unique_ptr<UiDriver> ui_;
    std::int64_t playerId_ = 0;
    std::string loginKey_ = "economy-test-key";
    int launches_ = 0;
};

}  // namespace economy_test
