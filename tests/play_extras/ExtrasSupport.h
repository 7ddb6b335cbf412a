#pragma once
// Small builders shared by the play-extras tests: objects with animators made in code.
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace extrastest {

inline engine::AnimatorState state(std::string name, float duration,
                                   std::vector<engine::AnimatorEvent> events = {}, bool loop = false) {
    engine::AnimatorState s;
    s.name = std::move(name);
    s.duration = duration;
    s.loop = loop;
    s.events = std::move(events);
    return s;
}

// Runs frames of dt until pred() or `limit` seconds; returns the seconds run.
inline float runUntil(engine::Engine& e, const std::function<bool()>& pred, float limit, float dt = 1.f / 60) {
    float t = 0;
    while (t < limit && !pred()) {
        e.runFrame(dt);
        t += dt;
    }
    return t;
}

inline void runFor(engine::Engine& e, float seconds, float dt = 1.f / 60) {
    for (float t = 0; t < seconds - dt / 2; t += dt) e.runFrame(dt);
}

}  // namespace extrastest
