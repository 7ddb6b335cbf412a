#pragma once
// A platform piece plugged into the frame loop (input and window events, physics, HTTP,
// audio hand-off, rendering). Each hook is optional; the engine calls the hooks of every
// added system in the order the systems were added, at the points of Engine::runFrame:
//
//   pollEvents  first in the frame: input, focus changes, quit requests
//   fixedStep   after the fixedUpdate of every component, once per 0.02 s step: trigger
//               contacts are reported from here (GameObject::sendTriggerEnter)
//   pump        after tweens and animators: HTTP completions, audio-finished hand-off
//   render      last, after destruction and the scene change: draw the active scene and
//               the survivors
//
// Between frames of Engine::run the loop asks every system how soon it needs the next frame
// (idleFor: 0 = at the normal rate, because something moves, was touched or waits on I/O)
// and how slowly it must at least go (throttle: a hidden or unfocused window), then sleeps,
// woken early by a platform event (waitForEvents).
//
// All hooks run on the main thread.

#include <limits>

namespace engine {

class Engine;

class EngineSystem {
public:
    static constexpr double kForever = std::numeric_limits<double>::infinity();

    virtual ~EngineSystem() = default;
    virtual void pollEvents(Engine&) {}
    virtual void fixedStep(Engine&, float /*fixedDeltaTime*/) {}
    virtual void pump(Engine&) {}
    virtual void render(Engine&) {}

    // Seconds this system can do without a frame (kForever: it does not care).
    virtual double idleFor(Engine&) { return kForever; }
    // Least seconds between frames this system asks for now (0: no limit).
    virtual double throttle(Engine&) { return 0; }
    // Blocks until a platform event is waiting or `seconds` have passed; false when this
    // system has no events to wait on (the loop then sleeps).
    virtual bool waitForEvents(double /*seconds*/) { return false; }
};

} // namespace engine
