#pragma once
// Coroutine routines: sequences of steps and waits written as C++20 coroutines.
//
//   Routine Dropper::dropLoop() {
//       co_await WaitSeconds(2);                 // scaled time
//       co_await NextFrame();
//       co_await WaitUntil([this] { return ready; });
//       co_await otherRoutine();                 // nested: runs to its end first
//       Answer a = co_await webAnswer;           // Completion<Answer>, completed later
//   }
//   startRoutine(dropLoop());                    // Component helper, or engine.routines().start(obj, ...)
//
// A started routine runs at once up to its first wait, then resumes in the engine's
// "routines and delayed calls" phase of a later frame when its wait is over (never in the
// frame it started waiting). It ends, its frames freed without resuming, when its owner
// object is disabled or destroyed, when it is stopped, when an awaited Completion fails,
// or when it throws (logged). Ending anywhere in a nested chain ends the whole chain.
// Main thread only. A Routine value that is never started frees its frame unrun.

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace engine {

class Time;
struct RoutineTask;

enum class WaitState { Pending, Ready, Abort };
using WaitPoll = std::function<WaitState(const Time&)>;

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };
    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<promise_type> parent{};
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    ~Routine();

    bool valid() const { return bool(h_); }

    // Awaiting a nested routine: it starts at once and the caller continues after it ends.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume() const noexcept {}

    // Scheduler side.
    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_{};
};

namespace detail {
// Parks the awaiting coroutine on `poll` (checked from the next frame on).
void suspendOn(Routine::Handle h, WaitPoll poll);
}

// Base of the waits below: suspends on a poll function.
struct PollAwaiter {
    WaitPoll poll;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::suspendOn(h, std::move(poll)); }
    void await_resume() const noexcept {}
};

// Seconds of scaled time (stops while timeScale is 0).
PollAwaiter WaitSeconds(double seconds);
// Seconds of real time, ignoring timeScale.
PollAwaiter WaitSecondsRealtime(double seconds);
// Resumes in the next frame.
PollAwaiter NextFrame();
// Resumes in the first frame (from the next one on) in which pred() is true.
// Capture only pointers and references in a lambda written inside the co_await expression:
// GCC 12 may destroy such a temporary twice when a suspended routine is destroyed, so a
// capture that owns something (a shared_ptr, a string) must be named before the co_await
// (`auto done = [op] { ... }; co_await WaitUntil(done);`) or polled with NextFrame().
PollAwaiter WaitUntil(std::function<bool()> pred);
PollAwaiter WaitWhile(std::function<bool()> pred);

// A value delivered later on the main thread (a web answer, an asset load): the producer
// keeps a copy and calls complete() or fail(); a routine awaiting it resumes with the value
// in the next routine phase, or ends when it failed. Copies share one state; the first
// complete()/fail() wins, later ones are ignored.
template <class T = void>
class Completion {
    struct State {
        bool done = false, failed = false;
        std::optional<T> value;
        std::string error;
    };

public:
    void complete(T value) {
        if (s_->done) return;
        s_->value = std::move(value);
        s_->done = true;
    }
    void fail(std::string error) {
        if (s_->done) return;
        s_->error = std::move(error);
        s_->failed = s_->done = true;
    }
    bool isDone() const { return s_->done; }
    bool isFailed() const { return s_->failed; }
    const std::string& error() const { return s_->error; }
    const std::optional<T>& value() const { return s_->value; }

    struct Awaiter {
        std::shared_ptr<State> s;
        bool await_ready() const noexcept { return s->done && !s->failed; }
        void await_suspend(Routine::Handle h) {
            detail::suspendOn(h, [s = s](const Time&) {
                return !s->done ? WaitState::Pending : s->failed ? WaitState::Abort : WaitState::Ready;
            });
        }
        T await_resume() const { return *s->value; }
    };
    Awaiter operator co_await() const { return Awaiter{s_}; }

private:
    std::shared_ptr<State> s_ = std::make_shared<State>();
};

template <>
class Completion<void> {
    struct State {
        bool done = false, failed = false;
        std::string error;
    };

public:
    void complete() { s_->done = true; }
    void fail(std::string error) {
        if (s_->done) return;
        s_->error = std::move(error);
        s_->failed = s_->done = true;
    }
    bool isDone() const { return s_->done; }
    bool isFailed() const { return s_->failed; }
    const std::string& error() const { return s_->error; }

    struct Awaiter {
        std::shared_ptr<State> s;
        bool await_ready() const noexcept { return s->done && !s->failed; }
        void await_suspend(Routine::Handle h) {
            detail::suspendOn(h, [s = s](const Time&) {
                return !s->done ? WaitState::Pending : s->failed ? WaitState::Abort : WaitState::Ready;
            });
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const { return Awaiter{s_}; }

private:
    std::shared_ptr<State> s_ = std::make_shared<State>();
};

} // namespace engine
