#pragma once
// Plays named AnimatorStates on its object: property tracks and events.
//
// Time: normalizedTime() is time / duration. A looping state counts up past 1 (2.5 is the
// middle of the third pass); a non-looping one stops at exactly 1, stays there and
// isPlaying() turns false. Events fire exactly once per pass when playback reaches their
// time (an event at t fires in the frame whose playback time reaches t), also when one frame jumps over several event times or wraps a loop several times;
// an event at the end of a non-looping state fires when it ends.
//
// The first state added is the default: it plays from the start on awake and on rebind().
// Stepped in the "tweens and animators" phase while the object is live and the component
// enabled. Main thread only.

#include "engine/anim/AnimatorState.h"
#include "engine/anim/Fadeable.h"
#include "engine/scene/Component.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Animator : public Cloneable<Animator>, public Animated {
public:
    Animator() = default;
    Animator(const Animator& other);

    void addState(AnimatorState state);  // replaces a state of the same name
    const AnimatorState* findState(std::string_view name) const;
    const std::vector<AnimatorState>& states() const { return states_; }
    void setDefaultState(std::string_view name);

    // Switches to `name`; playing the current state again without a time keeps its time.
    // normalizedTime restarts it at that point (0 = the start). False (logged) for an
    // unknown state, which leaves playback unchanged.
    bool play(std::string_view name, std::optional<float> normalizedTime = std::nullopt);
    // Back to the default state at its start, with its first keys applied.
    void rebind();
    void stop() { playing_ = false; }

    const std::string& currentState() const;
    bool isInState(std::string_view name) const { return currentState() == name; }
    float normalizedTime() const;
    float time() const { return time_; }
    bool isPlaying() const { return playing_; }
    float speed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed < 0 ? 0 : speed; }
    bool ignoreTimeScale = false;
    // An attention loop nobody waits on (a button's shake while a reward waits): while the
    // only change on screen comes from such loops, the UI draws at a lower rate.
    bool ambient = false;
    // True while an ambient animator plays a looping state.
    bool playsAmbientLoop() const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void animate(float deltaTime, float unscaledDeltaTime) override;

private:
    void advance(float dt);
    void applyTracks(float t);
    // Fires the events in [from, to] (or (from, to] when !fromInclusive).
    void fireEvents(float from, bool fromInclusive, float to);
    void enter(int index, float time);

    std::vector<AnimatorState> states_;
    int default_ = -1;
    int current_ = -1;
    float time_ = 0;      // within the current pass
    int passes_ = 0;      // completed passes of a looping state
    float eventFrom_ = 0;  // events after this time in the current pass are still due
    bool eventFromInclusive_ = true;  // ... and at it (at the start of a pass)
    bool playing_ = false;
    float speed_ = 1;
    bool registered_ = false;
    unsigned generation_ = 0;  // bumped on every state entry (events may switch states)
};

} // namespace engine
