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
// All hooks run on the main thread.

namespace engine {

class Engine;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void pollEvents(Engine&) {}
    virtual void fixedStep(Engine&, float /*fixedDeltaTime*/) {}
    virtual void pump(Engine&) {}
    virtual void render(Engine&) {}
};

} // namespace engine
