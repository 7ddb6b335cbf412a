/*
 * Creates tweens, keeps them in one list and advances that list on each step(). Most creators
 * differ only in the begin function they give to add(): it runs when the tween starts, reads the
 * start value and returns the function that writes the value for each eased progress. The list
 * owns its tweens while callers get weak handles; a tween appended to a sequence leaves the list
 * and is owned by its step. The frame given to setFrame() must follow the same count as
 * Time::frameCount(), since step() compares the two.
 */
#include "engine/anim/TweenManager.h"

#include "core/Log.h"
#include "engine/anim/CatmullRom.h"
#include "engine/anim/Fadeable.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {

TweenHandle TweenManager::add(GameObject* target, float duration, std::function<Tween::Applier()> begin) {
    auto t = std::make_shared<Tween>();
    if (target) {
        t->target = target;
        t->targetLife = target->lifetime();
        t->hasTarget = true;
    }
    // std::max alone would let infinity through, and such a tween would never finish.
    t->duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    t->begin = std::move(begin);
    t->createdFrame = frame_;
    tweens_.push_back(t);
    return TweenHandle(t);
}

// The raw pointer is usable because step() and the sequence code check the target's lifetime
// before each advance. The start is read late, so in a sequence of moves to x = 100 and then x =
// 200 the second one begins at 100.
TweenHandle TweenManager::move(GameObject& target, Vec3 worldTo, float duration) {
    GameObject* g = &target;
    return add(g, duration, [g, worldTo]() -> Tween::Applier {
        const Vec3 from = g->transform().position();
        return [g, from, worldTo](float p) { g->transform().setPosition(lerp(from, worldTo, p)); };
    });
}

TweenHandle TweenManager::localMove(GameObject& target, Vec3 localTo, float duration) {
    GameObject* g = &target;
    return add(g, duration, [g, localTo]() -> Tween::Applier {
        const Vec3 from = g->transform().localPosition();
        return [g, from, localTo](float p) { g->transform().setLocalPosition(lerp(from, localTo, p)); };
    });
}

TweenHandle TweenManager::scale(GameObject& target, Vec3 localScaleTo, float duration) {
    GameObject* g = &target;
    return add(g, duration, [g, localScaleTo]() -> Tween::Applier {
        const Vec3 from = g->transform().localScale();
        return [g, from, localScaleTo](float p) { g->transform().setLocalScale(lerp(from, localScaleTo, p)); };
    });
}

// The angle is blended as a plain number and does not look for the shorter way round: from 350 to
// 10 it turns back through 180.
TweenHandle TweenManager::rotate(GameObject& target, float worldDegreesTo, float duration) {
    GameObject* g = &target;
    return add(g, duration, [g, worldDegreesTo]() -> Tween::Applier {
        const float from = g->transform().rotation();
        return [g, from, worldDegreesTo](float p) { g->transform().setRotation(lerp(from, worldDegreesTo, p)); };
    });
}

TweenHandle TweenManager::localRotate(GameObject& target, float degreesTo, float duration) {
    GameObject* g = &target;
    return add(g, duration, [g, degreesTo]() -> Tween::Applier {
        const float from = g->transform().localRotation();
        return [g, from, degreesTo](float p) { g->transform().setLocalRotation(lerp(from, degreesTo, p)); };
    });
}

TweenHandle TweenManager::fade(GameObject& target, float alphaTo, float duration) {
    if (Fadeable* f = target.getComponent<Fadeable>()) return fade(target, *f, alphaTo, duration);
    Log::warn("fade: '", target.name(), "' has nothing with an opacity");
    // Without a begin function nothing is applied, yet the completion still fires, so whatever is
    // chained to it goes on.
    return add(&target, duration, nullptr);
}

// The Fadeable is a component of `owner` (or of its subtree), so it lives as long as the
// tween may run.
TweenHandle TweenManager::fade(GameObject& owner, Fadeable& fadeable, float alphaTo, float duration) {
    Fadeable* f = &fadeable;
    return add(&owner, duration, [f, alphaTo]() -> Tween::Applier {
        const float from = f->alpha();
        return [f, from, alphaTo](float p) { f->setAlpha(lerp(from, alphaTo, p)); };
    });
}

TweenHandle TweenManager::path(GameObject& target, std::vector<Vec3> points, float duration, PathSpace space) {
    GameObject* g = &target;
    const bool world = space == PathSpace::World;
    return add(g, duration, [g, world, points = std::move(points)]() -> Tween::Applier {
        std::vector<Vec3> way;
        way.reserve(points.size() + 1);
        // The current position becomes the first point when the tween starts, and the curve is
        // sampled once then, so further loops follow the same line.
        way.push_back(world ? g->transform().position() : g->transform().localPosition());
        way.insert(way.end(), points.begin(), points.end());
        auto line = sampleCatmullRom(way, 10);
        return [g, world, line = std::move(line)](float p) {
            // Progress of 1 or more, which an overshooting ease can give, stays on the last point
            // instead of reading past the samples.
            Vec3 at = line.back();
            if (line.size() > 1 && p < 1) {
                const float f = std::max(0.0f, p) * static_cast<float>(line.size() - 1);
                // With 21 samples and p = 0.52, f is 10.4, so the result lies 0.4 of the way from
                // sample 10 to sample 11. Negative progress is raised to 0 first, as it could not
                // be converted to an index.
                const auto i = static_cast<std::size_t>(f);
                at = i + 1 < line.size() ? lerp(line[i], line[i + 1], f - static_cast<float>(i)) : line.back();
            }
            if (world) g->transform().setPosition(at);
            else g->transform().setLocalPosition(at);
        };
    });
}

TweenHandle TweenManager::tweenFloat(GameObject* owner, float from, float to, float duration,
                                     std::function<void(float)> setter) {
    return add(owner, duration, [from, to, setter = std::move(setter)]() -> Tween::Applier {
        // A null applier is skipped while the tween advances, so it just runs out its time.
        if (!setter) return nullptr;
        return [from, to, setter](float p) { setter(lerp(from, to, p)); };
    });
}

// If the owner is freed first, fn is never called, and while the owner is inactive the wait stands
// still. A null owner leaves the call bound to nothing.
TweenHandle TweenManager::delayedCall(GameObject* owner, float seconds, std::function<void()> fn) {
    auto h = add(owner, seconds, nullptr);
    h.setEase(Ease::Linear).onComplete(std::move(fn));
    return h;
}

Sequence TweenManager::sequence(GameObject* target) {
    // The zero duration is not used: advance() goes by isSequence, and the steps decide how long
    // it takes.
    auto h = add(target, 0, nullptr);
    auto t = h.lock();
    t->isSequence = true;
    t->ease = Ease::Linear;
    return Sequence(t, this);
}

bool TweenManager::takeForSequence(const std::shared_ptr<Tween>& t) {
    auto it = std::find(tweens_.begin(), tweens_.end(), t);
    if (it == tweens_.end()) return false;
    tweens_.erase(it);
    return true;
}

// Kills are only flags here; step() erases the entries later. A sequence bound to the target
// itself counts as one, whatever it contains.
int TweenManager::killAll(const GameObject& target, bool complete) {
    int n = 0;
    // Copy: completions may add tweens.
    auto list = tweens_;
    for (auto& t : list) {
        if (t->killed || t->finished) continue;
        if (t->hasTarget && t->target == &target) {
            TweenHandle(t).kill(complete);
            ++n;
        } else if (t->isSequence) {
            n += t->killStepsOf(&target);
        }
    }
    return n;
}

void TweenManager::killAll() {
    // The flag is needed besides clearing the list, since step() may hold a reference to the tween
    // whose callback called this, and a running sequence stops only when it sees the flag.
    for (auto& t : tweens_) t->killed = true;
    tweens_.clear();
}

// Looks at the list alone, so a tween that is a step of a sequence is not found here.
bool TweenManager::isTweening(const GameObject& target) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](auto& t) {
        return !t->killed && !t->finished && t->hasTarget && t->target == &target;
    });
}

std::size_t TweenManager::count() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return !t->killed && !t->finished; }));
}

void TweenManager::step(const Time& time) {
    // Tweens made during this step (by completions) wait for the next frame.
    const std::size_t n = tweens_.size();
    // The second bound matters because a callback can shrink the list, through append() or
    // killAll().
    for (std::size_t i = 0; i < n && i < tweens_.size(); ++i) {
        auto t = tweens_[i];  // keeps it alive through its callbacks
        if (t->killed || t->finished) continue;
        if (!t->targetAlive()) {
            t->killed = true;
            continue;
        }
        // A tween made in frame 7 is passed over in frame 7 and first advances in frame 8. Paused
        // tweens and those with an inactive target receive no time, so they later resume where
        // they stopped.
        if (t->paused || t->createdFrame >= time.frameCount() || !t->targetRunnable()) continue;
        t->advance(t->ignoreTimeScale ? time.unscaledDeltaTime() : time.deltaTime());
    }
    // Erasing waits until the loop is over so that the indices hold while tweens finish.
    std::erase_if(tweens_, [](auto& t) { return t->killed || t->finished; });
}

} // namespace engine
