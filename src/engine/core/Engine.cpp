/*
 * Drives the frame: systems, component callbacks, timers and tweens run in a fixed order, and
 * destruction and scene changes wait until the end. Components and objects that are to start or
 * die are put in queues together with a weak lifetime reference, so an entry whose object is
 * already gone is recognised before its pointer is used. The queues are moved out before they are
 * worked through, which lets callbacks add new entries meanwhile. run() wraps runFrame() with real
 * time and pacing, and the thread's current engine is set for the length of each frame.
 */
#include "engine/core/Engine.h"

#include "engine/anim/AnimationRegistry.h"
#include "engine/anim/TweenManager.h"
#include "engine/core/EngineSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Invoker.h"
#include "engine/time/Random.h"
#include "engine/time/RoutineScheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace engine {

namespace {
thread_local Engine* g_current = nullptr;
}

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(Options options)
    : options_(options),
      random_(std::make_unique<Random>(options.seed)),
      routines_(std::make_unique<RoutineScheduler>()),
      invoker_(std::make_unique<Invoker>()),
      tweens_(std::make_unique<TweenManager>()),
      animations_(std::make_unique<AnimationRegistry>()),
      previous_(g_current) {
    // From here on current() returns this engine, so the SceneManager's constructor can already
    // reach it.
    g_current = this;
    scenes_ = std::make_unique<SceneManager>();
    routines_->setTime(&time_);
    invoker_->setTime(&time_);
}

Engine::~Engine() {
    // Scenes first: their onDestroy hooks may still use the other services.
    scenes_->shutdown();
    // Frees what the shutdown hooks queued while routines, tweens and systems still exist.
    flushDestroyed();
    routines_->clear();
    invoker_->clear();
    tweens_->killAll();
    systems_.clear();
    scenes_.reset();
    // Comes last, so destructors run by the lines above still find this engine through current().
    g_current = previous_;
}

Engine* Engine::current() { return g_current; }

Engine& Engine::get() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

EngineSystem& Engine::addSystem(std::unique_ptr<EngineSystem> system) {
    if (!system) throw std::invalid_argument("Engine::addSystem: null system");
    systems_.push_back(std::move(system));
    return *systems_.back();
}

// The whole frame, in order. Each phase sees the results of the ones before it.
void Engine::runFrame(double dt) {
    // Remembered so that a frame of a nested engine hands the outer engine back afterwards.
    Engine* outer = g_current;
    g_current = this;
    time_.beginFrame(dt, options_.maxDeltaTime);
    tweens_->setFrame(time_.frameCount());

    for (auto& s : systems_) s->pollEvents(*this);        // 1. input, focus, quit
    runPendingStarts();                                    //    start() of new components
    fixedSteps();                                          // 2. fixedUpdate + physics per 0.02 s
    updateObjects();                                       // 3. update, hierarchy order
    routines_->step(time_);                                // 4. routines
    invoker_->step(time_);                                 //    and delayed calls
    tweens_->step(time_);                                  // 5. tweens
    animations_->step(time_.deltaTime(), time_.unscaledDeltaTime());  //    and animators
    for (auto& s : systems_) s->pump(*this);               // 6. HTTP completions and hand-offs
    flushDestroyed();                                      // 7. deferred destruction
    scenes_->endOfFrame(time_.frameCount());               //    and the scene change
    for (auto& s : systems_) s->render(*this);             // 8. draw

    g_current = outer;
}

// The smallest idleFor() shortens the idle wait, while the target time and the largest throttle()
// set the floor. With a target of 0.0167 and an idle time of 0.1, systems that do not care give
// 0.1, one that returns 0 gives 0.0167, and a throttle of 0.25 gives 0.25.
double Engine::nextFrameDelay() {
    const double target = options_.targetFrameSeconds;
    double idle = std::max(target, options_.idleFrameSeconds);
    double least = 0;
    for (auto& s : systems_) {
        idle = std::min(idle, s->idleFor(*this));
        least = std::max(least, s->throttle(*this));
    }
    return std::max({idle, target, least});
}

void Engine::waitForNextFrame(std::chrono::steady_clock::time_point frameStart) {
    using clock = std::chrono::steady_clock;
    const double delay = nextFrameDelay();
    if (delay <= 0) return;
    // Counted from the start of the frame, so the time the frame itself took is part of the delay.
    const auto wake = frameStart + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(delay));
    // Frame pacing only; no game logic waits here. A long wait ends at the first event.
    if (delay > options_.targetFrameSeconds) {
        const double left = std::chrono::duration<double>(wake - clock::now()).count();
        if (left <= 0) return;
        // The first system that can wait on events does the whole wait; when none can, the plain
        // sleep below takes over.
        for (auto& s : systems_)
            if (s->waitForEvents(left)) return;
    }
    std::this_thread::sleep_until(wake);
}

void Engine::run() {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    while (!quit_) {
        const auto frameStart = clock::now();
        // Measured from frame start to frame start, so it includes the wait of the previous round.
        // The first frame gets nearly 0.
        const double dt = std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;
        runFrame(dt);
        waitForNextFrame(frameStart);
    }
    sendApplicationQuit();
}

// Calls start() on queued components that are still present, enabled and in a live object. This
// runs before the fixed steps and updates, which skip components that have not started.
void Engine::runPendingStarts() {
    // Swapped out first: components enabled by a start() wait for the next frame.
    auto batch = std::move(startQueue_);
    startQueue_.clear();
    for (auto& e : batch) {
        if (e.life.expired()) continue;
        GameObject& owner = *e.owner;
        // The component may have been removed while its owner lived on, so its pointer is only
        // compared until it is found in the owner's list.
        bool present = false;
        for (auto& c : owner.components_)
            if (c.get() == e.component) present = true;
        if (!present) continue;
        Component& c = *e.component;
        // Cleared even if the checks below skip the start, so that the mark does not outlive the
        // queue entry.
        c.startQueued_ = false;
        if (c.started_ || !c.enabledCalled_ || c.pendingDestroy_ || !owner.live_) continue;
        c.started_ = true;
        c.start();
    }
}

// Visits an object's components before its children, depth first from each root. The loops use
// indexes and reread the size because a callback may add components or children and so move the
// vectors' storage. live_ is checked again at each step, so an object that a callback takes out of
// play is left at once.
template <class Fn>
void Engine::forEachLiveComponent(Fn&& fn) {
    struct Walk {
        Fn& fn;
        void visit(GameObject& o) {
            if (!o.live_) return;
            for (std::size_t i = 0; i < o.components_.size() && o.live_; ++i) {
                Component& c = *o.components_[i];
                if (c.started_ && c.enabledCalled_ && !c.pendingDestroy_) fn(c);
            }
            for (std::size_t i = 0; i < o.children_.size() && o.live_; ++i) visit(*o.children_[i]);
        }
    } walk{fn};
    for (Scene* scene : scenes_->liveScenes()) {
        for (std::size_t i = 0; i < scene->roots().size(); ++i) walk.visit(*scene->roots()[i]);
    }
}

// Turns variable frame time into steps of fixed length and carries the remainder over: with 0.05 s
// gathered and steps of 0.02 s, two steps run and 0.01 s stays for the next frame.
void Engine::fixedSteps() {
    const double fdt = time_.fixedDeltaTime();
    fixedAccumulator_ += time_.deltaTime();
    int steps = 0;
    // The small tolerance keeps a step from slipping to the next frame when rounding leaves the
    // sum just short of a full step.
    while (fixedAccumulator_ + 1e-7 >= fdt && steps < options_.maxFixedStepsPerFrame) {
        fixedAccumulator_ -= fdt;
        ++steps;
        time_.beginFixedStep();
        forEachLiveComponent([](Component& c) { c.fixedUpdate(); });
        for (auto& s : systems_) s->fixedStep(*this, time_.fixedDeltaTime());
        time_.endFixedStep();
    }
    // Past the cap, the remaining whole steps are dropped (no spiral after a long frame).
    if (fixedAccumulator_ + 1e-7 >= fdt) fixedAccumulator_ = std::fmod(fixedAccumulator_, fdt);
    // A step taken within the tolerance can leave a tiny negative remainder.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
}

void Engine::updateObjects() {
    forEachLiveComponent([](Component& c) { c.update(); });
}

void Engine::sendApplicationFocus(bool focused) {
    forEachLiveComponent([focused](Component& c) { c.onApplicationFocus(focused); });
}

void Engine::sendApplicationQuit() {
    forEachLiveComponent([](Component& c) { c.onApplicationQuit(); });
}

void Engine::queueDestroy(GameObject& object) { destroyQueue_.push_back({object.lifetime(), &object}); }

void Engine::queueDestroy(Component& component) {
    GameObject& owner = component.gameObject();
    // The owner is queued instead of the component, because the owner's purge is what removes its
    // flagged components.
    componentDestroyQueue_.push_back({owner.lifetime(), &owner});
}

void Engine::queueStart(Component& component) {
    GameObject& owner = component.gameObject();
    startQueue_.push_back({owner.lifetime(), &owner, &component});
}

// Destroy hooks may queue further destructions, so this repeats until both queues are empty. The
// limit of 16 rounds stops hooks that keep queueing; what is left stays queued for the next call.
void Engine::flushDestroyed() {
    for (int round = 0; round < 16 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
        auto components = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& e : components)
            if (!e.life.expired() && e.object->hasPendingComponentDestroy_) e.object->purgeDestroyedComponents();

        auto batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        // A detached root belongs to whoever holds it: it cannot free itself.
        for (auto& e : batch) {
            if (e.life.expired()) continue;
            GameObject* o = e.object;
            if (o->pendingDestroy_ && !o->parent_ && !o->scene_) o->pendingDestroy_ = false;
        }
        // Only the topmost pending object of a subtree is freed; the rest go with it.
        std::vector<DestroyEntry> tops;
        for (auto& e : batch) {
            if (e.life.expired() || !e.object->pendingDestroy_) continue;
            // If a parent and its child are both pending, only the parent is kept here; freeing
            // both separately would touch the child after it was gone.
            bool underPending = false;
            for (GameObject* p = e.object->parent_; p && !underPending; p = p->parent_) underPending = p->pendingDestroy_;
            if (!underPending) tops.push_back(e);
        }
        for (auto& e : tops) {
            // The hooks of an earlier entry may have freed this object or withdrawn its
            // destruction.
            if (e.life.expired() || !e.object->pendingDestroy_) continue;
            e.object->runDestroyHooks();
            if (e.life.expired() || !e.object->pendingDestroy_) continue;  // a hook detached it
            auto owned = e.object->release();
            owned.reset();
        }
    }
}

} // namespace engine
