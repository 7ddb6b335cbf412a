/*
 * Advances several clocks from each frame's raw duration: realtime_ takes it whole, unscaledTime_
 * takes it capped, and time_ takes the capped step times the time scale. beginFrame() runs once
 * per frame. Fixed steps go between beginFixedStep() and endFixedStep(), which must be paired and
 * not nested, since one saved value restores deltaTime_.
 */
#include "engine/time/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Time::setFixedDeltaTime(float seconds) {
    if (seconds > 0 && std::isfinite(seconds)) fixedDeltaTime_ = seconds;
}

void Time::setTimeScale(float scale) { timeScale_ = std::isfinite(scale) && scale > 0 ? scale : 0.0f; }

void Time::beginFrame(double unscaledDt, double maxDelta) {
    if (!std::isfinite(unscaledDt) || unscaledDt < 0) unscaledDt = 0;
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(unscaledDt);
    realtime_ += unscaledDt;
    // With maxDelta 0.1, a 3 second pause adds 3 to realtime_ but 0.1 to unscaledTime_; a maxDelta
    // of 0 or less turns the cap off.
    const double clamped = maxDelta > 0 ? std::min(unscaledDt, maxDelta) : unscaledDt;
    unscaledTime_ += clamped;
    deltaTime_ = static_cast<float>(clamped * timeScale_);
    time_ += deltaTime_;

    recent_[recentNext_] = deltaTime_;
    recentNext_ = (recentNext_ + 1) % kSmoothFrames;
    // Until the ring has filled, the average divides by the frames seen so far.
    recentCount_ = std::min(recentCount_ + 1, kSmoothFrames);
    float sum = 0;
    for (int i = 0; i < recentCount_; ++i) sum += recent_[i];
    smoothDeltaTime_ = sum / static_cast<float>(recentCount_);
}

void Time::beginFixedStep() {
    savedDelta_ = deltaTime_;
    deltaTime_ = fixedDeltaTime_;
    fixedTime_ += fixedDeltaTime_;
    inFixed_ = true;
}

void Time::endFixedStep() {
    deltaTime_ = savedDelta_;
    inFixed_ = false;
}

void Time::resetForTests() { *this = Time{}; }

} // namespace engine
