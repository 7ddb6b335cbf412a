#pragma once
// The engine: owns the services and runs the frame loop.
//
// Access: components and game code reach the running engine through Engine::current()
// (or Component::engine()). It is the engine most recently constructed on this thread and
// still alive; the previous one is restored when it is destroyed, so tests can make
// engines one after another (or nest them). One engine runs at a time.
//
// Headless and tests: call runFrame(dt) with an injected frame time. The app calls run(),
// which measures real time with the steady clock until requestQuit().

#include "engine/time/Time.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Random;
class SceneManager;
class RoutineScheduler;
class Invoker;
class TweenManager;
class AnimationRegistry;
class EngineSystem;
class GameObject;
class Component;

class Engine {
public:
    struct Options {
        std::uint32_t seed = 5489u;
        // At most this many fixed steps per frame; the rest of a long frame's time is
        // dropped so a slow frame cannot snowball.
        int maxFixedStepsPerFrame = 8;
        // Frame times above this are clamped for the scaled clocks (seconds).
        double maxDeltaTime = 0.333;
        // run(): target frame time (0: as fast as the renderer allows).
        double targetFrameSeconds = 1.0 / 60.0;
        // run(): the longest sleep between frames while nothing moves on screen; timers and
        // delayed calls run at least this often. 0 keeps the target frame time always.
        double idleFrameSeconds = 0.1;
    };

    Engine();
    explicit Engine(Options options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* current();
    // current(), which must exist (std::logic_error otherwise).
    static Engine& get();

    Time& time() { return time_; }
    Random& random() { return *random_; }
    SceneManager& scenes() { return *scenes_; }
    RoutineScheduler& routines() { return *routines_; }
    Invoker& invoker() { return *invoker_; }
    TweenManager& tweens() { return *tweens_; }
    AnimationRegistry& animations() { return *animations_; }
    const Options& options() const { return options_; }

    // Adds a platform piece; returns it for the caller's convenience (the engine owns it).
    EngineSystem& addSystem(std::unique_ptr<EngineSystem> system);
    template <class T>
    T* findSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // One frame of `dt` real seconds (see the order in Engine.cpp).
    void runFrame(double dt);
    // Runs frames on the real clock until requestQuit(); then onApplicationQuit is sent.
    void run();
    // run()'s wait after a frame: the target frame time while anything needs frames, up to
    // idleFrameSeconds while nothing does, and never less than the systems' throttle.
    double nextFrameDelay();
    // Sleeps until the next frame of one that began at `frameStart` is due (nextFrameDelay),
    // waking early for a platform event while idle. For loops of their own that pace like run().
    void waitForNextFrame(std::chrono::steady_clock::time_point frameStart);
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Event delivery to every enabled component of live objects.
    void sendApplicationFocus(bool focused);
    void sendApplicationQuit();

    // Called by GameObject::destroy / Component::destroy: queued for the end of the frame.
    void queueDestroy(GameObject& object);
    void queueDestroy(Component& component);
    // Called when a component becomes enabled in a live object: it starts next frame.
    void queueStart(Component& component);
    // Runs queued destructions now (normally at the end of the frame).
    void flushDestroyed();

private:
    void runPendingStarts();
    void fixedSteps();
    void updateObjects();
    template <class Fn>
    void forEachLiveComponent(Fn&& fn);

    Options options_;
    Time time_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<Invoker> invoker_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<AnimationRegistry> animations_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;

    struct DestroyEntry {
        std::weak_ptr<const void> life;
        GameObject* object;
    };
    std::vector<DestroyEntry> destroyQueue_;
    std::vector<DestroyEntry> componentDestroyQueue_;  // owners with components to remove
    struct StartEntry {
        std::weak_ptr<const void> life;
        GameObject* owner;
        Component* component;
    };
    std::vector<StartEntry> startQueue_;
    double fixedAccumulator_ = 0;
    bool quit_ = false;
    Engine* previous_ = nullptr;
};

} // namespace engine
