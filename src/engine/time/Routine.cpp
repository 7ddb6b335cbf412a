#include "engine/time/Routine.h"

#include "core/Log.h"
#include "engine/core/Engine.h"
#include "engine/time/RoutineScheduler.h"
#include "engine/time/RoutineTask.h"
#include "engine/time/Time.h"

#include <exception>

namespace engine {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = std::exchange(o.h_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error("routine '", task ? task->name : std::string(), "' failed: ", e.what());
    } catch (...) {
        Log::error("routine '", task ? task->name : std::string(), "' failed");
    }
    if (task) task->finished = true;
}

// The nested routine inherits the task and starts at once (symmetric transfer).
std::coroutine_handle<> Routine::await_suspend(Handle awaiting) noexcept {
    auto& p = h_.promise();
    p.task = awaiting.promise().task;
    p.parent = awaiting;
    return h_;
}

// At the end of a nested routine the caller continues; at the end of the outermost one
// the task is done and control goes back to whoever resumed it.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.parent && !(p.task && p.task->finished)) return p.parent;
    if (p.task) p.task->finished = true;
    return std::noop_coroutine();
}

namespace detail {
void suspendOn(Routine::Handle h, WaitPoll poll) {
    RoutineTask* task = h.promise().task;
    if (!task) return;  // cannot happen for a started routine
    task->waiting = h;
    task->poll = std::move(poll);
    Engine* e = Engine::current();
    task->suspendFrame = e ? e->time().frameCount() : 0;
}
} // namespace detail

namespace {
const Time& nowTime() {
    static const Time idle;
    Engine* e = Engine::current();
    return e ? e->time() : idle;
}
} // namespace

PollAwaiter WaitSeconds(double seconds) {
    const double due = nowTime().time() + seconds;
    return {[due](const Time& t) { return t.time() + 1e-9 >= due ? WaitState::Ready : WaitState::Pending; }};
}

PollAwaiter WaitSecondsRealtime(double seconds) {
    const double due = nowTime().realtimeSinceStartup() + seconds;
    return {[due](const Time& t) {
        return t.realtimeSinceStartup() + 1e-9 >= due ? WaitState::Ready : WaitState::Pending;
    }};
}

PollAwaiter NextFrame() {
    return {[](const Time&) { return WaitState::Ready; }};
}

PollAwaiter WaitUntil(std::function<bool()> pred) {
    return {[pred = std::move(pred)](const Time&) { return !pred || pred() ? WaitState::Ready : WaitState::Pending; }};
}

PollAwaiter WaitWhile(std::function<bool()> pred) {
    return {[pred = std::move(pred)](const Time&) { return pred && pred() ? WaitState::Pending : WaitState::Ready; }};
}

} // namespace engine
