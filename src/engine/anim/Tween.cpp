/*
 * Advances one tween or sequence by a slice of time and returns whatever part of it was not used,
 * which is how a sequence passes the rest of a frame from step to step. advance() handles the
 * delay and the one-time start, then branches to the plain or the sequence version, and both end
 * in finish(). Callbacks may kill the running tween, so the killed flag is read again after
 * onStart and between sequence steps. Handles lock a weak reference for each call and do nothing
 * once it has expired.
 */
#include "engine/anim/Tween.h"

#include "core/Log.h"
#include "engine/anim/TweenManager.h"
#include "engine/scene/GameObject.h"

#include <algorithm>

namespace engine {

bool Tween::targetAlive() const { return !hasTarget || !targetLife.expired(); }

bool Tween::targetRunnable() const { return !hasTarget || (!targetLife.expired() && target->isLive()); }

// The flag is set before the callback, so a handle used inside it already reads as inactive and
// kill() does nothing. The copy keeps the running function alive if the callback replaces
// onComplete.
void Tween::finish() {
    finished = true;
    if (onComplete) {
        auto fn = onComplete;  // may kill or start other tweens
        fn();
    }
}

float Tween::advance(float dt) {
    if (killed || finished) return dt;
    // The delay is read on the first advance, so setDelay() still counts after creation.
    // resetForLoop() puts back -1, which makes the delay run again on each loop of a sequence.
    if (delayLeft_ < 0) delayLeft_ = std::max(0.0f, delay);
    if (delayLeft_ > 0) {
        if (dt < delayLeft_) {
            delayLeft_ -= dt;
            return 0;
        }
        // With 0.02 s of delay left and a dt of 0.05, the remaining 0.03 goes to the tween in this
        // same call.
        dt -= delayLeft_;
        delayLeft_ = 0;
    }
    if (!started) {
        started = true;
        if (begin) apply_ = begin();
        if (onStart) {
            auto fn = onStart;
            fn();
        }
        if (killed) return 0;
    }
    return isSequence ? advanceSequence(dt) : advanceTween(dt);
}

float Tween::advanceTween(float dt) {
    auto put = [this](float linear) {
        float t = linear;
        // Odd passes mirror the progress before easing, so the way back retraces the same curve.
        // With two Yoyo loops the final put(1) becomes 0, which is the start value.
        if (loopType == LoopType::Yoyo && (loopsDone_ % 2) == 1) t = 1 - t;
        if (apply_) apply_(applyEase(ease, t));
    };
    if (duration <= 0) {
        put(1);
        if (loops < 0) return 0;  // an endless zero-length tween just holds its end value
        finish();
        return dt;
    }
    elapsed_ += dt;
    // One long frame can cover several passes: with duration 0.5, three loops and dt 1.2, two
    // passes are taken off and the third stands at 0.2 s, progress 0.4. Completion fires once,
    // after the last pass.
    while (elapsed_ >= duration) {
        const bool more = loops < 0 || loopsDone_ + 1 < loops;
        if (!more) {
            put(1);
            const float left = elapsed_ - duration;
            elapsed_ = duration;
            finish();
            return left;
        }
        elapsed_ -= duration;
        ++loopsDone_;
    }
    put(elapsed_ / duration);
    return 0;
}

// Leaves started and apply_ alone, so a replayed step reuses the start values captured the first
// time and does not fire onStart again. Killed steps stay killed.
void Tween::resetForLoop() {
    stepIndex_ = 0;
    stepElapsed_ = 0;
    for (auto& s : steps) {
        if (s.kind != Step::TWEEN || !s.tween) continue;
        Tween& t = *s.tween;
        if (t.killed) continue;
        t.finished = false;
        t.elapsed_ = 0;
        t.loopsDone_ = 0;
        t.delayLeft_ = -1;
        if (t.isSequence) t.resetForLoop();
    }
}

float Tween::advanceSequence(float dt) {
    float remaining = dt;
    // The bound ends the call when an endless sequence has steps that use up no time.
    for (int guard = 0; guard < 100000; ++guard) {
        if (killed) return 0;
        if (stepIndex_ >= steps.size()) {
            const bool more = loops < 0 || loopsDone_ + 1 < loops;
            if (!more || steps.empty()) {
                finish();
                return remaining;
            }
            ++loopsDone_;
            resetForLoop();
            if (remaining <= 0) return 0;
            continue;
        }
        Step& s = steps[stepIndex_];
        switch (s.kind) {
        case Step::CALLBACK:
            // The index moves on and the function is copied before the call, because the callback
            // may append steps and the vector may then reallocate, leaving s dangling.
            ++stepIndex_;
            if (s.fn) {
                auto fn = s.fn;
                fn();
            }
            break;
        case Step::INTERVAL:
            stepElapsed_ += remaining;
            if (stepElapsed_ < s.seconds) return 0;
            remaining = stepElapsed_ - s.seconds;
            stepElapsed_ = 0;
            ++stepIndex_;
            break;
        case Step::TWEEN: {
            Tween* t = s.tween.get();
            // A step whose target has died is passed over without using time or firing its
            // completion, and the sequence goes on.
            if (!t || t->killed || !t->targetAlive()) {
                ++stepIndex_;
                break;
            }
            const float left = t->advance(remaining);
            if (!t->finished && !t->killed) return 0;
            remaining = left;
            ++stepIndex_;
            break;
        }
        }
    }
    return 0;
}

// A nested sequence bound to obj counts as one and is not searched further. Steps that have
// already finished are flagged too, which keeps them from replaying on the next loop.
int Tween::killStepsOf(const GameObject* obj) {
    int n = 0;
    for (auto& s : steps) {
        if (s.kind != Step::TWEEN || !s.tween || s.tween->killed) continue;
        if (s.tween->hasTarget && s.tween->target == obj) {
            s.tween->killed = true;
            ++n;
        } else if (s.tween->isSequence) {
            n += s.tween->killStepsOf(obj);
        }
    }
    return n;
}

// ---- handles

TweenHandle& TweenHandle::setEase(Ease ease) {
    if (auto t = t_.lock()) t->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::setDelay(float seconds) {
    if (auto t = t_.lock(); t && !t->started) t->delay = std::max(0.0f, seconds);
    return *this;
}

TweenHandle& TweenHandle::setLoops(int loops, LoopType type) {
    if (auto t = t_.lock()) {
        t->loops = loops < 0 ? -1 : std::max(1, loops);
        t->loopType = type;
    }
    return *this;
}

TweenHandle& TweenHandle::setIgnoreTimeScale(bool ignore) {
    if (auto t = t_.lock()) t->ignoreTimeScale = ignore;
    return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (auto t = t_.lock()) t->onComplete = std::move(fn);
    return *this;
}

TweenHandle& TweenHandle::onStart(std::function<void()> fn) {
    if (auto t = t_.lock()) t->onStart = std::move(fn);
    return *this;
}

void TweenHandle::kill(bool complete) {
    auto t = t_.lock();
    if (!t || t->killed || t->finished) return;
    // An endless tween has no end to jump to, so it is simply killed, without its completion.
    if (complete && t->loops >= 0 && t->targetAlive()) {
        // Jump to the end: run the remaining time in one go (callbacks of sequences fire).
        for (int i = 0; i < 64 && !t->finished && !t->killed; ++i) t->advance(1e6f);
        if (t->finished) return;
    }
    t->killed = true;
}

void TweenHandle::pause() {
    if (auto t = t_.lock()) t->paused = true;
}

void TweenHandle::play() {
    if (auto t = t_.lock()) t->paused = false;
}

bool TweenHandle::isActive() const {
    auto t = t_.lock();
    return t && !t->killed && !t->finished;
}

Sequence& Sequence::append(const TweenHandle& tween) {
    auto seq = t_.lock();
    auto t = tween.lock();
    if (!seq || !t || seq->killed || seq->finished) return *this;
    // The removal from the manager comes last in this test, so a tween refused for an earlier
    // reason stays in the manager's list and keeps running by itself.
    if (t == seq || t->started || t->inSequence || !manager_ || !manager_->takeForSequence(t)) {
        Log::warn("Sequence::append: tween refused (already running, in a sequence, or the sequence itself)");
        return *this;
    }
    t->inSequence = true;
    seq->steps.push_back({Tween::Step::TWEEN, t, 0, {}});
    return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
    if (auto seq = t_.lock()) seq->steps.push_back({Tween::Step::INTERVAL, nullptr, std::max(0.0f, seconds), {}});
    return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> fn) {
    if (auto seq = t_.lock()) seq->steps.push_back({Tween::Step::CALLBACK, nullptr, 0, std::move(fn)});
    return *this;
}

} // namespace engine
