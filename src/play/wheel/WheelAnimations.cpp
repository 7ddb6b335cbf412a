#include "play/wheel/WheelAnimations.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorState.h"

namespace WheelAnimations {

namespace {

using Keys = std::initializer_list<std::pair<float, float>>;

engine::AnimatorTrack track(const char* property, Keys keys) {
    engine::AnimatorTrack t;
    t.property = property;
    for (auto [time, value] : keys) t.keys.push_back({time, value});
    return t;
}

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

}  // namespace

void ensureReelStates(engine::Animator& a) {
    add(a, "Ani0", 0.1f, false, {track("scale", {{0, 1}, {0.1f, 1}})});
    // Longer runs pulse harder; all loop until the presentation ends.
    const float peak[4] = {1.08f, 1.12f, 1.16f, 1.22f};
    const char* names[4] = {"Ani1", "Ani2", "Ani3", "Ani4"};
    for (int i = 0; i < 4; ++i)
        add(a, names[i], 0.6f, true, {track("scale", {{0, 1}, {0.3f, peak[i]}, {0.6f, 1}})});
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
    add(a, "HitAction", 1.2f, false,
        {track("scale", {{0, 0.4f}, {0.3f, 1.2f}, {1.2f, 1}}), track("active", {{0, 1}, {1.19f, 1}, {1.2f, 0}})});
}

void ensureCoinRainStates(engine::Animator& a) {
    add(a, "windropcoin", 2.5f, false, {track("y", {{0, 300}, {2.5f, -300}})}, "finishDropCoinAni");
}

}  // namespace WheelAnimations
