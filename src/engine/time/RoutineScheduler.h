#pragma once
// Runs the engine's routines (see Routine.h). Owned by the Engine; reach it through
// Engine::routines() or the Component helpers. Main thread only.

#include "engine/time/Routine.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Component;
using RoutineId = unsigned long long;

class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Starts `routine` owned by `owner` and runs it to its first wait. Returns 0 (nothing
    // runs, logged) when the owner is not live or the routine is empty; the id may also
    // already be finished when the routine did not wait at all. `by` (optional) is the
    // component that started it: the routine also ends when that component is removed.
    RoutineId start(GameObject& owner, Routine routine, std::string name = {}, const Component* by = nullptr);
    // A routine owned by the engine itself (ends only when stopped or finished).
    RoutineId startUnowned(Routine routine, std::string name = {});

    void stop(RoutineId id);
    void stop(const GameObject& owner, std::string_view name);
    void stopAll(const GameObject& owner);
    void stopAllOf(const Component& by);
    bool isRunning(RoutineId id) const;
    bool isRunning(const GameObject& owner, std::string_view name) const;
    std::size_t count() const;

    // Engine side: resumes every routine whose wait is over.
    void step(const Time& time);
    void clear();

    // Used by the awaiters: the time of the frame being run, for the waits' start points.
    const Time* currentTime() const { return time_; }
    void setTime(const Time* time) { time_ = time; }

private:
    RoutineId launch(GameObject* owner, Routine routine, std::string name, const Component* by);
    void kill(RoutineTask& task);
    void compact();

    std::vector<std::unique_ptr<RoutineTask>> tasks_;
    RoutineId nextId_ = 1;
    const Time* time_ = nullptr;
    int depth_ = 0;  // > 0 while a routine runs (removals are then deferred)
};

} // namespace engine
