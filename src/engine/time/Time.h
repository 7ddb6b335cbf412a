#pragma once
// Frame timing, advanced by the engine once per frame (Engine::runFrame).

namespace engine {

class Time {
public:
    static constexpr float kDefaultFixedDeltaTime = 0.02f;

    float deltaTime() const { return deltaTime_; }            // scaled, of this frame (or the fixed step inside fixedUpdate)
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float smoothDeltaTime() const { return smoothDeltaTime_; } // running average of recent scaled frame times
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void setFixedDeltaTime(float seconds);                     // ignored unless > 0
    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale);                            // negative is taken as 0
    double time() const { return time_; }                      // scaled seconds since start
    double unscaledTime() const { return unscaledTime_; }
    double realtimeSinceStartup() const { return realtime_; }
    double fixedTime() const { return fixedTime_; }
    unsigned long long frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixed_; }

    // Engine side.
    // Starts frame N+1 with `unscaledDt` seconds of real time (clamped to >= 0 and to
    // maxDelta for the scaled clocks, so a debugger pause does not explode the simulation).
    void beginFrame(double unscaledDt, double maxDelta);
    void beginFixedStep();
    void endFixedStep();
    void resetForTests();

private:
    static constexpr int kSmoothFrames = 10;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, smoothDeltaTime_ = 0;
    float fixedDeltaTime_ = kDefaultFixedDeltaTime;
    float timeScale_ = 1;
    double time_ = 0, unscaledTime_ = 0, realtime_ = 0, fixedTime_ = 0;
    unsigned long long frameCount_ = 0;
    bool inFixed_ = false;
    float savedDelta_ = 0;
    float recent_[kSmoothFrames] = {};
    int recentCount_ = 0, recentNext_ = 0;
};

} // namespace engine
