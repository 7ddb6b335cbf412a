#pragma once
// One running tween or sequence, and the handle used to configure it.
//
// A tween changes a value from where it is when the tween starts (after its delay) to a
// target over `duration` seconds with an easing curve. It is bound to a target object: it
// advances only while the target is active in a live scene, and dies silently (no
// completion) when the target is freed. A killed tween never fires its completion.
// A new tween first advances in the frame after the one it was made in.
//
// Sequences run their steps one after another: tweens (taken out of the manager when
// appended), intervals and callbacks; time left over by a finished step flows into the next.
//
// Handles are weak: once the tween has finished or been killed every call is a no-op.
// Create tweens through TweenManager. Main thread only.

#include "engine/anim/Ease.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

enum class LoopType { Restart, Yoyo };

class Tween {
public:
    using Applier = std::function<void(float easedProgress)>;

    // Setup (the TweenManager fills these).
    GameObject* target = nullptr;
    std::weak_ptr<const void> targetLife;
    bool hasTarget = false;
    float duration = 0;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1;  // -1: forever
    LoopType loopType = LoopType::Restart;
    bool ignoreTimeScale = false;
    bool paused = false;
    // Called when the tween starts: captures start values, returns what applies progress.
    std::function<Applier()> begin;
    std::function<void()> onComplete;
    std::function<void()> onStart;
    unsigned long long createdFrame = 0;

    // Sequence steps (empty for a plain tween).
    struct Step {
        enum Kind { TWEEN, INTERVAL, CALLBACK } kind;
        std::shared_ptr<Tween> tween;
        float seconds = 0;
        std::function<void()> fn;
    };
    bool isSequence = false;
    std::vector<Step> steps;

    // State.
    bool started = false;
    bool finished = false;
    bool killed = false;
    bool inSequence = false;

    // Advances by dt seconds; returns the seconds left over once it has finished (0 while
    // it is still running). Fires completions.
    float advance(float dt);
    // True while the target (if any) is alive.
    bool targetAlive() const;
    // Target present and active in a live scene (or no target).
    bool targetRunnable() const;
    // Kills steps of this sequence (recursively) whose target is `obj`; returns how many.
    int killStepsOf(const GameObject* obj);

private:
    float advanceTween(float dt);
    float advanceSequence(float dt);
    void resetForLoop();
    void finish();

    Applier apply_;
    float delayLeft_ = -1;  // < 0: not yet initialised from delay
    float elapsed_ = 0;
    int loopsDone_ = 0;
    std::size_t stepIndex_ = 0;
    float stepElapsed_ = 0;
};

class TweenManager;

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<Tween> t) : t_(std::move(t)) {}

    TweenHandle& setEase(Ease ease);
    TweenHandle& setDelay(float seconds);
    TweenHandle& setLoops(int loops, LoopType type = LoopType::Restart);  // -1: forever
    TweenHandle& setIgnoreTimeScale(bool ignore = true);
    TweenHandle& onComplete(std::function<void()> fn);
    TweenHandle& onStart(std::function<void()> fn);

    // Ends it now; `complete` first jumps it to its end and fires its completion.
    void kill(bool complete = false);
    void pause();
    void play();
    bool isActive() const;  // neither finished nor killed
    explicit operator bool() const { return isActive(); }
    std::shared_ptr<Tween> lock() const { return t_.lock(); }

protected:
    std::weak_ptr<Tween> t_;
};

class Sequence : public TweenHandle {
public:
    Sequence() = default;
    Sequence(std::weak_ptr<Tween> t, TweenManager* owner) : TweenHandle(std::move(t)), manager_(owner) {}
    // Takes `tween` out of the manager and runs it after the steps before it. A tween
    // that already started or belongs to another sequence is refused (logged).
    Sequence& append(const TweenHandle& tween);
    Sequence& appendInterval(float seconds);
    Sequence& appendCallback(std::function<void()> fn);

private:
    TweenManager* manager_ = nullptr;
};

} // namespace engine
