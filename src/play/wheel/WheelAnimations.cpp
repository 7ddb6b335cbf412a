/*
 * Fills an Animator with named states, either built from short lists of time and value keys or
 * copied from a parsed frame strip. The ensure functions go through add, which skips a name that
 * is already present, so calling them again changes nothing. bindReelStrip relies on this: the
 * strip's states go in first, and ensureReelStates then fills only the gaps. State and event names
 * are plain strings, so the code that plays or handles them must use exactly the same spelling.
 */
#include "play/wheel/WheelAnimations.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorState.h"
#include "engine/anim/SpriteAnimation.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Sprite.h"

namespace WheelAnimations {

namespace {

using Keys = std::initializer_list<std::pair<float, float>>;

engine::AnimatorTrack track(const char* property, Keys keys) {
    engine::AnimatorTrack t;
    t.property = property;
    for (auto [time, value] : keys) t.keys.push_back({time, value});
    return t;
}

// The end event is placed at the state's full duration, so changing the duration moves the event
// with it.
void add(engine::Animator& a, const char* name, float duration, bool loop, std::initializer_list<engine::AnimatorTrack> tracks,
         const char* endEvent = nullptr) {
    if (a.findState(name)) return;
    engine::AnimatorState s;
    s.name = name;
    s.duration = duration;
    s.loop = loop;
    s.tracks = tracks;
    if (endEvent) s.events.push_back({duration, endEvent});
    a.addState(std::move(s));
}

// The result points into the strip, so it is valid only as long as the strip is.
const engine::AnimatorState* stripState(const engine::StripAnimation& strip, const char* name) {
    for (const auto& s : strip.states)
        if (s.name == name) return &s;
    return nullptr;
}

// The first frame a state shows (0 when it has no frame track).
float firstFrame(const engine::AnimatorState& s) {
    for (const auto& t : s.tracks)
        if (t.property == "frame" && !t.keys.empty()) return t.keys.front().value;
    return 0;
}

// A short non-looping state that holds `frame`: it stops ticking once it has been applied.
engine::AnimatorState holdFrame(const char* name, float frame) {
    engine::AnimatorState s;
    s.name = name;
    s.duration = 0.1f;
    s.loop = false;
    engine::AnimatorTrack t = engine::SpriteAnimation::frameTrack(0, 0, s.duration);
    t.keys.front().value = frame;
    s.tracks.push_back(std::move(t));
    return s;
}

// Does nothing for an animator that is not on an object or has no Sprite beside it; a count of
// zero or less becomes 1.
void setFrameCount(engine::Animator& a, int frames) {
    if (!a.isAttached()) return;
    if (auto* sprite = a.gameObject().getComponent<engine::Sprite>()) sprite->frameCount = frames > 0 ? frames : 1;
}

constexpr const char* kReelStates[5] = {"Ani0", "Ani1", "Ani2", "Ani3", "Ani4"};

}  // namespace

void ensureReelStates(engine::Animator& a) {
    add(a, "Ani0", 0.1f, false, {track("scale", {{0, 1}, {0.1f, 1}})});
    // Longer runs pulse harder; all loop until the presentation ends.
    const float peak[4] = {1.08f, 1.12f, 1.16f, 1.22f};
    // The peaks are shifted by one against the state names: i = 2 gives "Ani3", which reaches 1.16
    // at 0.3 s and is back at 1 by 0.6 s.
    for (int i = 0; i < 4; ++i)
        add(a, kReelStates[i + 1], 0.6f, true, {track("scale", {{0, 1}, {0.3f, peak[i]}, {0.6f, 1}})});
}

void bindReelStrip(engine::Animator& a, const engine::StripAnimation* strip) {
    if (strip) {
        bool pulsed = false;
        // One missing win state is enough: a strip with only "Ani1" to "Ani3" leaves "Ani4" to the
        // pulse, which can be interrupted at a scale of up to 1.22.
        for (int i = 1; i < 5; ++i) pulsed = pulsed || !stripState(*strip, kReelStates[i]);
        // The rest frame only needs applying once, so "Ani0" never loops.
        const engine::AnimatorState* rest = stripState(*strip, "Ani0");
        engine::AnimatorState ani0 = rest ? *rest : holdFrame("Ani0", 0);
        ani0.loop = false;
        // A pulse fallback for some win leaves the scale changed: the rest state resets it.
        if (pulsed) ani0.tracks.push_back(track("scale", {{0, 1}}));
        a.addState(std::move(ani0));
        a.setDefaultState("Ani0");
        for (int i = 1; i < 5; ++i)
            if (const engine::AnimatorState* s = stripState(*strip, kReelStates[i])) a.addState(*s);
        setFrameCount(a, strip->frames);
    }
    ensureReelStates(a);
}

void ensureLineStates(engine::Animator& a) {
    // A quiet default, so enabling or rebinding a line never fires its events by itself.
    if (a.states().empty()) add(a, "LineIdle", 0.1f, false, {track("alpha", {{0, 1}, {0.1f, 1}})});
    add(a, "ScoreLine", 0.4f, false, {track("alpha", {{0, 0}, {0.4f, 1}})}, "finishScoreLineOneAni");
    add(a, "ScoreLineAll", 0.8f, true, {track("alpha", {{0, 1}, {0.4f, 0.6f}, {0.8f, 1}})});
    add(a, "ScoreLineHide", 0.3f, false, {track("alpha", {{0, 1}, {0.3f, 0}})}, "hideScoreLineOneAni");
}

void ensureBoardStates(engine::Animator& a) {
    add(a, "None", 0.1f, false, {track("scale", {{0, 1}, {0.1f, 1}})});
    add(a, "Score", 0.5f, false, {track("scale", {{0, 0.6f}, {0.3f, 1.15f}, {0.5f, 1}})});
}

void ensureHitStates(engine::Animator& a) {
    // The second 1 at 1.19 s keeps the object active almost to the end, so the change to 0 falls
    // in the last 0.01 s.
    add(a, "HitAction", 1.2f, false,
        {track("scale", {{0, 0.4f}, {0.3f, 1.2f}, {1.2f, 1}}), track("active", {{0, 1}, {1.19f, 1}, {1.2f, 0}})});
}

void bindHitStrip(engine::Animator& a, const engine::StripAnimation* strip) {
    const engine::AnimatorState* hit = strip ? stripState(*strip, "HitAction") : nullptr;
    if (!hit) {
        ensureHitStates(a);
        return;
    }
    // The default only holds a picture, so the effect waits until "HitAction" is asked for.
    a.addState(holdFrame("New State", firstFrame(*hit)));
    a.setDefaultState("New State");
    // Works on a copy, because the strip is shared and its own state must keep its loop flag,
    // successor and events.
    engine::AnimatorState play = *hit;
    play.loop = false;  // an effect always ends, so it always hides
    // Without a successor the state stops at its end instead of leading into another one.
    play.next.clear();
    play.events.push_back({play.duration, "hitActionFinish"});
    a.addState(std::move(play));
    setFrameCount(a, strip->frames);
}

void ensureCoinRainStates(engine::Animator& a) {
    add(a, "windropcoin", 2.5f, false, {track("y", {{0, 300}, {2.5f, -300}})}, "finishDropCoinAni");
}

}  // namespace WheelAnimations
