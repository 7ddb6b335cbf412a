#pragma once
// Makes and runs tweens (see Tween.h). Owned by the Engine (Engine::tweens()); stepped in
// the "tweens and animators" phase. Main thread only.
//
//   auto& tw = engine.tweens();
//   tw.localMove(medal, {0, -300, 0}, 0.5f).setEase(Ease::OutBack).onComplete([&] { ... });
//   auto seq = tw.sequence(&panel);
//   seq.append(tw.scale(panel, 1.2f, 0.1f)).appendInterval(0.5f).appendCallback([] { ... });
//   tw.killAll(panel);   // no completion fires for the killed ones
//
// The default easing is OutQuad.

#include "engine/anim/Tween.h"
#include "engine/scene/Vec.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class GameObject;
class Fadeable;
class Time;

enum class PathSpace { World, Local };

class TweenManager {
public:
    TweenHandle move(GameObject& target, Vec3 worldTo, float duration);
    TweenHandle localMove(GameObject& target, Vec3 localTo, float duration);
    TweenHandle scale(GameObject& target, Vec3 localScaleTo, float duration);
    TweenHandle scale(GameObject& target, float uniformTo, float duration) {
        return scale(target, Vec3{uniformTo, uniformTo, uniformTo}, duration);
    }
    TweenHandle rotate(GameObject& target, float worldDegreesTo, float duration);
    TweenHandle localRotate(GameObject& target, float degreesTo, float duration);
    // Fades the first Fadeable component of `target` (a target without one is logged and
    // the tween only takes its time).
    TweenHandle fade(GameObject& target, float alphaTo, float duration);
    TweenHandle fade(GameObject& owner, Fadeable& fadeable, float alphaTo, float duration);
    // Moves through `points` on a Catmull-Rom curve that starts at the current position:
    // each section is cut into 10 segments and every segment takes the same share of the
    // duration (constant parameter speed; eased progress picks the segment). The end pose is
    // exactly the last point.
    TweenHandle path(GameObject& target, std::vector<Vec3> points, float duration,
                     PathSpace space = PathSpace::World);
    // A float from `from` to `to`, handed to `setter`. `owner` (may be null) binds it.
    TweenHandle tweenFloat(GameObject* owner, float from, float to, float duration,
                           std::function<void(float)> setter);
    // Calls fn after `seconds` (a tween with nothing to change).
    TweenHandle delayedCall(GameObject* owner, float seconds, std::function<void()> fn);
    Sequence sequence(GameObject* target = nullptr);

    // Kills every tween bound to `target` (and steps of sequences bound to it); `complete`
    // jumps them to their end and fires their completions first. Returns how many.
    int killAll(const GameObject& target, bool complete = false);
    void killAll();
    bool isTweening(const GameObject& target) const;
    std::size_t count() const;

    // Engine side.
    void step(const Time& time);
    void setFrame(unsigned long long frame) { frame_ = frame; }

private:
    friend class Sequence;
    TweenHandle add(GameObject* target, float duration, std::function<Tween::Applier()> begin);
    bool takeForSequence(const std::shared_ptr<Tween>& t);

    std::vector<std::shared_ptr<Tween>> tweens_;
    unsigned long long frame_ = 0;
};

} // namespace engine
