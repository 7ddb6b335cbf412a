/*
 * Plays keyframed states on a GameObject and its descendants, one state at a time. While enabled,
 * the component sits in the engine's AnimationRegistry; animate scales the frame time and advance
 * moves the clock, writes the tracks and then sends the events passed on the way. Every state
 * change goes through enter, which raises generation_. Since event handlers may call play
 * themselves, advance and fireEvents compare that counter after sending and stop working on a
 * state that was replaced.
 */
#include "engine/anim/Animator.h"

#include "core/Log.h"
#include "engine/anim/AnimationRegistry.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Needs at least one key, sorted by time. The two end checks guarantee that upper_bound finds a
// key with another before it. With keys 0 at 0 s and 10 at 2 s, t = 0.5 gives 2.5, or 0 when
// stepped.
float sample(const std::vector<AnimatorKey>& keys, float t, bool stepped) {
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimatorKey& k) { return v < k.time; });
    const AnimatorKey& b = *it;
    const AnimatorKey& a = *(it - 1);
    if (stepped || b.time <= a.time) return a.value;
    return a.value + (b.value - a.value) * (t - a.time) / (b.time - a.time);
}

void applyProperty(GameObject& o, const std::string& prop, float v) {
    Transform& tr = o.transform();
    Vec3 p = tr.localPosition();
    Vec3 s = tr.localScale();
    if (prop == "x") tr.setLocalPosition({v, p.y, p.z});
    else if (prop == "y") tr.setLocalPosition({p.x, v, p.z});
    else if (prop == "z") tr.setLocalPosition({p.x, p.y, v});
    else if (prop == "scale") tr.setLocalScale(v);
    else if (prop == "scaleX") tr.setLocalScale({v, s.y, s.z});
    else if (prop == "scaleY") tr.setLocalScale({s.x, v, s.z});
    else if (prop == "rotation") tr.setLocalRotation(v);
    else if (prop == "alpha") {
        // Only the first fadeable component takes the alpha.
        for (auto& c : o.components())
            if (Fadeable* f = c->asFadeable()) {
                f->setAlpha(v);
                break;
            }
    } else if (prop == "active") o.setActive(v >= 0.5f);
    else {
        // Straight over the components: this runs for every animated track each frame.
        for (auto& c : o.components())
            if (Animatable* a = c->asAnimatable(); a && a->setAnimatedProperty(prop, v)) return;
    }
}
} // namespace

// Play position, generation and registration are deliberately absent from the list: a copied
// registered_ flag would make the clone's onEnable skip adding it to the registry.
Animator::Animator(const Animator& other)
    : Cloneable<Animator>(other), Animated(other), ignoreTimeScale(other.ignoreTimeScale), ambient(other.ambient),
      states_(other.states_), default_(other.default_), speed_(other.speed_) {}

bool Animator::playsAmbientLoop() const {
    return ambient && playing_ && current_ >= 0 && states_[static_cast<std::size_t>(current_)].loop;
}

void Animator::addState(AnimatorState state) {
    // sample relies on this order. The sort is stable, so keys sharing a time keep the order they
    // were given in.
    for (auto& tr : state.tracks)
        std::stable_sort(tr.keys.begin(), tr.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    std::stable_sort(state.events.begin(), state.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    // A zero duration marks an instantaneous state, which advance finishes in one step; a zero
    // speed holds the state at its current time.
    if (!std::isfinite(state.duration) || state.duration < 0) state.duration = 0;
    if (!std::isfinite(state.speed) || state.speed < 0) state.speed = 0;
    for (std::size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].name == state.name) {
            // Replacing in place keeps the index, so default_ and current_ go on meaning the same
            // name.
            states_[i] = std::move(state);
            return;
        }
    }
    states_.push_back(std::move(state));
    if (default_ < 0) default_ = 0;
    if (current_ < 0 && isActiveAndEnabled()) enter(default_, 0);  // states added after awake
}

// The pointer leads into states_, so a later addState can invalidate it.
const AnimatorState* Animator::findState(std::string_view name) const {
    for (auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

// An unknown name changes nothing. The running state is not switched; the new default counts from
// the next rebind, or at awake if nothing plays yet.
void Animator::setDefaultState(std::string_view name) {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) default_ = static_cast<int>(i);
}

const std::string& Animator::currentState() const {
    static const std::string none;
    return current_ >= 0 ? states_[static_cast<std::size_t>(current_)].name : none;
}

// The whole part counts finished loops and the fraction is the place in the current pass: 2 passes
// and 0.5 s of a 1 s state give 2.5.
float Animator::normalizedTime() const {
    if (current_ < 0) return 0;
    const AnimatorState& s = states_[static_cast<std::size_t>(current_)];
    if (s.duration <= 0) return playing_ ? 0.0f : 1.0f;
    return static_cast<float>(passes_) + time_ / s.duration;
}

void Animator::enter(int index, float time) {
    current_ = index;
    const AnimatorState& s = states_[static_cast<std::size_t>(index)];
    passes_ = 0;
    // A start beyond the end of a loop is split into passes and remainder: 2.5 s into a 1 s loop
    // becomes 2 passes and 0.5 s.
    if (s.loop && s.duration > 0 && time >= s.duration) {
        passes_ = static_cast<int>(time / s.duration);
        time = std::fmod(time, s.duration);
    }
    time_ = s.duration > 0 ? std::clamp(time, 0.0f, s.duration) : 0.0f;
    eventFrom_ = time_;
    // The start point is inclusive so that an event lying exactly there fires on the next advance;
    // enter itself sends none.
    eventFromInclusive_ = true;
    playing_ = true;
    ++generation_;
    applyTracks(time_);
}

bool Animator::play(std::string_view name, std::optional<float> normalizedTime) {
    for (std::size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].name != name) continue;
        const int index = static_cast<int>(i);
        // Without an explicit time, asking for the current state leaves it running; passing a
        // time, even 0, restarts it.
        if (index == current_ && !normalizedTime) return true;
        const float nt = normalizedTime && std::isfinite(*normalizedTime) ? std::max(0.0f, *normalizedTime) : 0.0f;
        enter(index, nt * states_[i].duration);
        return true;
    }
    Log::warn("Animator on '", isAttached() ? gameObject().name() : std::string(), "': no state '", name, "'");
    return false;
}

void Animator::rebind() {
    if (default_ >= 0) enter(default_, 0);
}

void Animator::awake() {
    // A state chosen by play before awake is kept.
    if (current_ < 0 && default_ >= 0) enter(default_, 0);
}

void Animator::onEnable() {
    if (Engine* e = Engine::current(); e && !registered_) {
        e->animations().add(this);
        registered_ = true;
    }
}

void Animator::onDisable() {
    if (Engine* e = Engine::current(); e && registered_) e->animations().remove(this);
    // Clearing the flag lets onDestroy call this again after a disable without a second removal.
    registered_ = false;
}

void Animator::onDestroy() { onDisable(); }

void Animator::animate(float deltaTime, float unscaledDeltaTime) {
    if (!playing_ || current_ < 0) return;
    const float dt = (ignoreTimeScale ? unscaledDeltaTime : deltaTime) * speed_ *
                     states_[static_cast<std::size_t>(current_)].speed;
    advance(dt);
}

void Animator::advance(float dt) {
    const unsigned gen = generation_;
    const AnimatorState& s = states_[static_cast<std::size_t>(current_)];
    if (s.duration <= 0) {  // instantaneous: one pass, then done
        playing_ = false;
        fireEvents(-1e30f, true, 1e30f);
        // The explicit 0 lets a state name itself as next and still restart. play only enters the
        // state, so a chain of instantaneous states moves on by one per step.
        if (gen == generation_ && !s.next.empty()) play(s.next, 0.0f);
        return;
    }
    float t = time_ + std::max(0.0f, dt);
    if (!s.loop) {
        if (t >= s.duration) {
            time_ = s.duration;
            // Stopped before the events go out, so a handler that calls play has its new state
            // left playing. Time beyond the end is not carried into the next state.
            playing_ = false;
            applyTracks(time_);
            fireEvents(eventFrom_, eventFromInclusive_, s.duration);
            if (gen == generation_ && !s.next.empty()) play(s.next, 0.0f);
            return;
        }
    } else {
        // Every completed pass fires its remaining events; bounded for absurd frame times.
        for (int guard = 0; t >= s.duration && guard < 10000; ++guard) {
            // At 0.9 s of a 1 s loop, a step of 0.3 s first fires the events after 0.9 up to 1.0,
            // then starts a new pass whose events from 0 up to 0.2 fire below.
            fireEvents(eventFrom_, eventFromInclusive_, s.duration);
            if (gen != generation_) return;
            t -= s.duration;
            ++passes_;
            eventFrom_ = 0;
            eventFromInclusive_ = true;
        }
        if (t >= s.duration) t = std::fmod(t, s.duration);
    }
    time_ = t;
    applyTracks(time_);
    fireEvents(eventFrom_, eventFromInclusive_, t);
    // If a handler entered a state, enter has already set its event window, which must not be
    // overwritten here.
    if (gen == generation_) {
        eventFrom_ = t;
        eventFromInclusive_ = false;
    }
}

void Animator::fireEvents(float from, bool fromInclusive, float to) {
    const unsigned gen = generation_;
    // The events are looked up afresh each turn, because a handler that adds a state can move the
    // contents of states_.
    for (std::size_t i = 0; i < states_[static_cast<std::size_t>(current_)].events.size(); ++i) {
        const AnimatorEvent& ev = states_[static_cast<std::size_t>(current_)].events[i];
        const float et = ev.time;
        // The end is inclusive and the start usually not, so adjoining steps fire a boundary event
        // once: after a step to 0.5, the next one skips an event at 0.5.
        if (et > to || et < from || (et == from && !fromInclusive)) continue;
        const std::string handler = ev.handler;  // a handler may add states
        if (gameObject().sendMessage(handler) == 0)
            Log::debug("Animator: no handler for event '", handler, "' on '", gameObject().name(), "'");
        if (gen != generation_) return;  // a handler switched the state
    }
}

void Animator::applyTracks(float t) {
    if (current_ < 0 || !isAttached()) return;
    for (auto& tr : states_[static_cast<std::size_t>(current_)].tracks) {
        if (tr.keys.empty()) continue;
        // An empty path means this object. Others are searched for on each call, and a track whose
        // object is not found is skipped.
        GameObject* o = tr.path.empty() ? &gameObject() : gameObject().find(tr.path);
        if (o) applyProperty(*o, tr.property, sample(tr.keys, t, tr.stepped));
    }
}

} // namespace engine
