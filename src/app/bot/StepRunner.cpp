#include "app/bot/StepRunner.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/render/RenderBackend.h"

StepRunner::StepRunner(engine::Engine& engine, engine::RenderBackend* backend, std::string shotsDir)
    : engine_(engine), backend_(backend), shotsDir_(std::move(shotsDir)) {
    if (!shotsDir_.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(shotsDir_, ec);
        if (ec) std::fprintf(stderr, "bot: no screenshot folder %s: %s\n", shotsDir_.c_str(), ec.message().c_str());
    }
}

void StepRunner::frame() {
    // At most one frame per 2 ms: the game's waits run on the wall clock anyway, and a busy
    // loop would take the processor from the server the bot plays against.
    std::this_thread::sleep_until(last_ + std::chrono::milliseconds(2));
    const Clock::time_point now = Clock::now();
    const double dt = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    engine_.runFrame(dt);
    stats_.add(std::chrono::duration<double, std::milli>(Clock::now() - now).count());
    if (onFrame) onFrame();
}

double StepRunner::clock() const { return engine_.time().unscaledTime(); }

bool StepRunner::waitFor(const std::string& step, double seconds, const std::function<bool()>& done) {
    if (failed()) return false;
    const double deadline = clock() + seconds;
    while (!done()) {
        if (failed()) return false;
        if (clock() > deadline) {
            fail(step, "timed out after " + std::to_string(static_cast<int>(seconds)) + " s");
            return false;
        }
        // A quit the step itself asked for shows in done() on the next turn.
        if (engine_.quitRequested() && quitSeen_) {
            fail(step, "the client quit");
            return false;
        }
        quitSeen_ = engine_.quitRequested();
        if (!quitSeen_) frame();
    }
    screenshot(step);
    return true;
}

bool StepRunner::runFor(double seconds) {
    const double until = clock() + seconds;
    while (clock() < until) {
        if (failed() || engine_.quitRequested()) return false;
        frame();
    }
    return !failed();
}

void StepRunner::fail(const std::string& step, const std::string& why) {
    if (failed()) return;
    failedStep_ = step;
    failure_ = why;
    std::fprintf(stderr, "bot: step '%s' failed: %s\n", step.c_str(), why.c_str());
}

double StepRunner::elapsedSeconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

void StepRunner::screenshot(const std::string& step) {
    if (!backend_ || shotsDir_.empty()) return;
    std::string name;
    for (char c : step) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    const int n = ++shotIndex_;
    const std::string prefix = (n < 10 ? "0" : "") + std::to_string(n) + "-";
    backend_->requestScreenshot((std::filesystem::path(shotsDir_) / (prefix + name + ".png")).string());
    frame();  // written when this frame is presented, before the next step asks for its own
}
