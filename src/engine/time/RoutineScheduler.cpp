/*
 * Owns the started coroutines and drives each from wait to wait. launch takes over the frame and
 * runs it to its first wait; step then polls the waits and resumes the routines that are ready.
 * Stopping, failing and finishing all lead to kill, which destroys the frame unless it is
 * executing. depth_ counts the active launch and step calls, and compact erases entries only when
 * it is back at 0, so the loop in step keeps its indices.
 */
#include "engine/time/RoutineScheduler.h"

#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/time/RoutineTask.h"
#include "engine/time/Time.h"

#include <algorithm>

namespace engine {

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() { clear(); }

RoutineId RoutineScheduler::start(GameObject& owner, Routine routine, std::string name, const Component* by) {
    if (!owner.isLive()) {
        Log::warn("startRoutine: '", owner.name(), "' is not active; routine '", name, "' not started");
        return 0;
    }
    return launch(&owner, std::move(routine), std::move(name), by);
}

RoutineId RoutineScheduler::startUnowned(Routine routine, std::string name) {
    return launch(nullptr, std::move(routine), std::move(name), nullptr);
}

RoutineId RoutineScheduler::launch(GameObject* owner, Routine routine, std::string name, const Component* by) {
    if (!routine.valid()) return 0;
    auto task = std::make_unique<RoutineTask>();
    task->id = nextId_++;
    task->name = std::move(name);
    task->owner = owner;
    task->by = by;
    if (owner) task->ownerLife = owner->lifetime();
    task->root = routine.release();
    // Must be set before the first resume: suspendOn finds the task through the promise and
    // records no wait without it.
    task->root.promise().task = task.get();
    task->waiting = task->root;
    // The reference survives growth of tasks_ while the routine starts others, since the vector
    // holds pointers to the tasks.
    RoutineTask& t = *task;
    tasks_.push_back(std::move(task));

    // Run to the first wait.
    t.running = true;
    ++depth_;
    t.root.resume();
    --depth_;
    t.running = false;
    // Copied out because compact may free the task before the return.
    const RoutineId id = t.id;
    if (t.finished) kill(t);
    if (depth_ == 0) compact();
    return id;
}

void RoutineScheduler::kill(RoutineTask& task) {
    task.finished = true;
    task.poll = nullptr;
    if (task.running) return;  // freed once it has suspended (see step/launch)
    if (task.root) {
        // The handle is cleared before the frame is destroyed, so a kill of the same task from a
        // destructor in that frame finds nothing left to destroy.
        auto root = std::exchange(task.root, {});
        root.destroy();
    }
    task.waiting = {};
}

void RoutineScheduler::stop(RoutineId id) {
    for (auto& t : tasks_)
        if (t->id == id && !t->finished) kill(*t);
    // When called from inside a routine, depth_ is above 0 and the outer launch or step does the
    // erasing.
    if (depth_ == 0) compact();
}

void RoutineScheduler::stop(const GameObject& owner, std::string_view name) {
    for (auto& t : tasks_)
        if (t->owner == &owner && t->name == name && !t->finished) kill(*t);
    if (depth_ == 0) compact();
}

void RoutineScheduler::stopAll(const GameObject& owner) {
    for (auto& t : tasks_)
        if (t->owner == &owner && !t->finished) kill(*t);
    if (depth_ == 0) compact();
}

void RoutineScheduler::stopAllOf(const Component& by) {
    for (auto& t : tasks_)
        if (t->by == &by && !t->finished) kill(*t);
    if (depth_ == 0) compact();
}

bool RoutineScheduler::isRunning(RoutineId id) const {
    return std::any_of(tasks_.begin(), tasks_.end(), [&](auto& t) { return t->id == id && !t->finished; });
}

bool RoutineScheduler::isRunning(const GameObject& owner, std::string_view name) const {
    return std::any_of(tasks_.begin(), tasks_.end(),
                       [&](auto& t) { return t->owner == &owner && t->name == name && !t->finished; });
}

std::size_t RoutineScheduler::count() const {
    return static_cast<std::size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](auto& t) { return !t->finished; }));
}

void RoutineScheduler::step(const Time& time) {
    ++depth_;
    // Index loop: routines started during the step are appended and wait for next frame.
    const std::size_t n = tasks_.size();
    for (std::size_t i = 0; i < n && i < tasks_.size(); ++i) {
        RoutineTask& t = *tasks_[i];
        if (t.finished) continue;
        if (t.owner && t.ownerLife.expired()) {  // owner freed without being disabled first
            t.owner = nullptr;
            kill(t);
            continue;
        }
        // A wait begun in frame 10 is first polled in frame 11, even if its condition already
        // holds.
        if (time.frameCount() <= t.suspendFrame || !t.poll) continue;
        const WaitState state = t.poll(time);
        if (state == WaitState::Pending) continue;
        if (state == WaitState::Abort) {
            kill(t);
            continue;
        }
        // Cleared before resuming, because the routine may reach its next wait during the resume
        // and store a new poll here.
        t.poll = nullptr;
        t.running = true;
        // Resumes the innermost suspended frame, not the root; when a nested routine ends, its
        // final awaiter passes control back to the caller.
        t.waiting.resume();
        t.running = false;
        // Covers a normal end, an exception and a stop issued by the routine itself, where kill
        // had to leave the running frame alone.
        if (t.finished) kill(t);
    }
    --depth_;
    if (depth_ == 0) compact();
}

void RoutineScheduler::compact() {
    // A finished task that still holds its root is kept, since its frame has yet to be destroyed
    // by a later kill.
    std::erase_if(tasks_, [](const std::unique_ptr<RoutineTask>& t) { return t->finished && !t->running && !t->root; });
}

void RoutineScheduler::clear() {
    for (auto& t : tasks_) {
        t->running = false;
        kill(*t);
    }
    tasks_.clear();
}

} // namespace engine
