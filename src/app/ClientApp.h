#pragma once
// The client process: builds the engine with its platform, audio, drawing and web services,
// registers every component and scene of the game, and runs the frame loop.

#include <memory>

#include "app/ClientOptions.h"

namespace engine {
class Engine;
class UiSystem;
class Platform;
} // namespace engine
class WebSetup;

class ClientApp {
public:
    explicit ClientApp(ClientOptions options);
    ~ClientApp();
    ClientApp(const ClientApp&) = delete;
    ClientApp& operator=(const ClientApp&) = delete;

    // False (after printing why) when a required service could not start.
    bool init();
    // Runs until the window closes, the game quits or --frames have run. Process exit code.
    int run();

    engine::Engine& engine() { return *engine_; }
    WebSetup& web() { return *web_; }
    const ClientOptions& options() const { return options_; }
    engine::UiSystem& ui() { return *ui_; }

private:
    ClientOptions options_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<WebSetup> web_;
    engine::UiSystem* ui_ = nullptr;          // owned by the engine
    engine::Platform* platform_ = nullptr;    // owned by the engine
};

// Every game component type, registered by class name for the template loader
// (GameRegistry.cpp: one line per subsystem).
void registerGameComponents();
// Every game scene, registered by name with the engine's scene manager.
void registerGameScenes(ClientApp& app);
// The scene the normal road starts in.
const char* firstGameScene();
