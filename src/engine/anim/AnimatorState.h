#pragma once
// Plain description of one animation state, filled by code or by the template loader.
//
// Track properties the Animator applies itself: "x", "y", "z" (local position), "scale"
// (uniform), "scaleX", "scaleY", "rotation" (local degrees), "alpha" (first Fadeable),
// "active" (>= 0.5 is active). Any other name goes to the Animatable components of the
// track's object (e.g. a sprite's "frame"). `path` names the driven object below the
// animator's ("" is the animator's own object).

#include <string>
#include <vector>

namespace engine {

struct AnimatorKey {
    float time = 0;
    float value = 0;
};

struct AnimatorTrack {
    std::string path;
    std::string property;
    std::vector<AnimatorKey> keys;  // sorted by time
    bool stepped = false;           // hold each key's value until the next (frame indices)
};

struct AnimatorEvent {
    float time = 0;
    std::string handler;  // sent with GameObject::sendMessage
};

struct AnimatorState {
    std::string name;
    float duration = 1;  // seconds at speed 1
    bool loop = false;
    float speed = 1;
    std::vector<AnimatorTrack> tracks;
    std::vector<AnimatorEvent> events;
    std::string next;  // entered when a non-looping state ends ("" stays at the end)
};

} // namespace engine
