#pragma once
// Outside driving of a real window (a desktop test tool types and clicks like a player):
//  - F12 saves the next frame as <shotDir>/shot-NNN.png;
//  - with a state file, a few times a second the client rewrites it (atomically) with what a
//    driver needs to find its way: the scene, when each scene first came up, the window's
//    letterbox, focus, balances and every usable pointer widget at its window pixel centre.
//
//   t 12.345                     seconds since start
//   scene Menu
//   reached Title 2.61           first time each scene was active (seconds since start)
//   viewport 450 800 0 0 0.625   window size, design origin in the window, scale
//   focus 1
//   shots 2                      screenshots written so far
//   balance 5000 12 300          medals, wheel credits, gift coins
//   widget Root/Menu/Room500 225 610 1    path, window x, y, 1 when a press there reaches it
//
// Lines are plain words separated by single spaces; object names never contain spaces.

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "engine/core/EngineSystem.h"

union SDL_Event;

namespace engine {
class UiSystem;
class Platform;
}  // namespace engine

class WindowProbe : public engine::EngineSystem {
public:
    struct Options {
        std::string stateFile;  // empty: no state file
        std::string shotDir;    // empty: F12 does nothing
        double everySeconds = 0.2;
    };
    WindowProbe(Options options, engine::UiSystem& ui, engine::Platform* platform);
    ~WindowProbe() override;

    // Sees SDL events before the UI; true when it took the event (F12).
    bool handleEvent(const SDL_Event& event);

    void pump(engine::Engine& engine) override;

    // The state text as it would be written now (also for tests).
    std::string stateText(engine::Engine& engine) const;

private:
    double secondsSinceStart() const;
    void writeState(engine::Engine& engine);

    Options options_;
    engine::UiSystem& ui_;
    engine::Platform* platform_;
    std::chrono::steady_clock::time_point start_;
    std::map<std::string, double> reached_;
    double nextWrite_ = 0;
    int shots_ = 0;
    int requested_ = 0;
    int requestedSeen_ = 0;
};
