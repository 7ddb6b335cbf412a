#pragma once
// A whole client on the injected clock against the reference server on 127.0.0.1: engine,
// null renderer, platform with temporary folders, web channel, popups and the boot scenes,
// plus a stub "Menu" scene. Frames advance the clock only while no transfer is in flight,
// so fixed waits are measured in the same simulated seconds whatever the machine does.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "server/ServerHarness.h"

namespace engine {
class Engine;
class Platform;
class Resources;
class GameObject;
}  // namespace engine
class WebSetup;

namespace boot_test {

struct ClientOptions {
    std::string language = "en";
    std::uint64_t extraDownloadBytes = 0;  // size of a piece of the "fish" group still to fetch
    bool maintenance = false;
    std::string minVersion = "7.0";
    bool giveawayClosed = false;
    // The real lobby scene (with audio) instead of a stub "Menu".
    bool realLobby = false;
    // The client is given the store's public key (else the store is never set up).
    bool storeKey = true;
};

class BootClient {
public:
    explicit BootClient(ClientOptions options = {});
    ~BootClient();

    testing_server::Harness& server() { return *server_; }
    engine::Engine& eng() { return *engine_; }
    engine::Platform& platform() { return *platform_; }

    // Loads "Company" (the start of the default road).
    void launch();
    // Ends the client as a quit would and starts a fresh one on the same folders and server
    // (the next start of the application); call launch() next.
    void restartClient();
    // One frame: 1/60 s, or 0 s while a transfer is in flight (after a short real pause).
    void frame();
    // Frames until `pred` holds; false after `maxSeconds` of simulated time or 20 s of real time.
    bool runUntil(const std::function<bool()>& pred, double maxSeconds = 120);
    void runSeconds(double seconds);
    double now() const;

    // The popup if it exists and is shown.
    engine::GameObject* shown(const std::string& popup) const;
    // A tap at the object's centre, through the headless input.
    void tap(const engine::GameObject& object);
    // Taps the child `path` of the popup.
    void tap(const std::string& popup, const std::string& path);
    // Focuses the input `path` of the popup and types `text`.
    void type(const std::string& popup, const std::string& path, const std::string& text);
    // Text of the shown message box ("" when none is shown).
    std::string messageBoxText() const;
    bool inMenu() const;

    int quits = 0;

private:
    void startClient();

    ClientOptions options_;
    testing_server::TempDir dir_;
    std::unique_ptr<testing_server::Harness> server_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::Resources> resources_;
    engine::Platform* platform_ = nullptr;
    std::unique_ptr<WebSetup> web_;
};

}  // namespace boot_test
