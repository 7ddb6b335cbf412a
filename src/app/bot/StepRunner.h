#pragma once
// The bot's step machine: runs the engine's frames on the real clock at full speed (each
// frame's dt is the wall time since the previous one, so the game's fixed waits and the
// server's pings keep their real pace) and waits for conditions with a deadline per step.
// Deadlines count the client's own clock, which skips what a frame overran by past the
// engine's longest frame: a process starved of the processor waits as long in game time
// as an idle one. A step that misses its deadline is remembered by name; later waits
// return at once.

#include <chrono>
#include <functional>
#include <string>

#include "app/bot/FrameStats.h"

namespace engine {
class Engine;
class RenderBackend;
}  // namespace engine

class StepRunner {
public:
    using Clock = std::chrono::steady_clock;
    // Patience of a wait on a web answer: a request gives up by itself after 30 s (the web
    // client's limit) and answers with an error, so the wait never ends before the request.
    static constexpr double kAnswerSeconds = 40;

    // `backend`: where screenshots are asked for (nullptr: none). `shotsDir`: empty = none.
    StepRunner(engine::Engine& engine, engine::RenderBackend* backend, std::string shotsDir);

    // One frame; `onFrame` (when set) runs after it, with the engine settled.
    void frame();
    // Frames until `done()` holds (checked before each frame). On success a screenshot of
    // the step is asked for. False when `seconds` of the client's clock pass first, the
    // engine quits or an earlier step failed.
    bool waitFor(const std::string& step, double seconds, const std::function<bool()>& done);
    // Frames for `seconds` of the client's clock (false only when the engine quit or a step failed).
    bool runFor(double seconds);
    // Marks the step failed with a reason (e.g. an error box the bot cannot get past).
    void fail(const std::string& step, const std::string& why);

    bool failed() const { return !failedStep_.empty(); }
    const std::string& failedStep() const { return failedStep_; }
    const std::string& failure() const { return failure_; }
    // Adds what the failed step was waiting on to its failure text.
    void explain(const std::string& state) { if (failed()) failure_ += " (" + state + ")"; }
    const FrameStats& frameStats() const { return stats_; }
    double elapsedSeconds() const;

    // Called after every frame (the play scene's observer).
    std::function<void()> onFrame;

private:
    void screenshot(const std::string& step);
    // The client's clock: the engine's unscaled time.
    double clock() const;

    engine::Engine& engine_;
    engine::RenderBackend* backend_;
    std::string shotsDir_;
    int shotIndex_ = 0;
    FrameStats stats_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_ = start_;
    std::string failedStep_;
    std::string failure_;
    bool quitSeen_ = false;
};
