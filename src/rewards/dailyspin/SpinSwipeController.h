#pragma once
// The daily wheel's swipe area: a quick leftward flick starts the wheel (FAST or SLOW by the
// flick's speed). While no spin is available it offers the advert spin button, or closes the
// popup 3 s later once the day's advert spins are used up too. Main thread only.

#include "engine/scene/Vec.h"
#include "engine/ui/Widget.h"

namespace engine {
class GameObject;
}
class WheelRotator;

class SpinSwipeController : public engine::Cloneable<SpinSwipeController, engine::Widget> {
public:
    enum class AnimationSpeedState { STOP = 0, SLOW = 1, FAST = 2 };
    static constexpr float kMinDistance = 50.f;      // design pixels to the left
    static constexpr float kMaxDuration = 1.f;       // seconds
    static constexpr float kFastSpeed = -3000.f;     // pixels per second
    static constexpr float kSlowSpeed = -700.f;
    static constexpr int kAdSpins = 5;
    static constexpr float kCloseDelay = 3.f;

    engine::GameObject* pingerObj = nullptr;
    engine::GameObject* freeSpinObj = nullptr;
    WheelRotator* wheelRotator = nullptr;
    AnimationSpeedState speedState = AnimationSpeedState::STOP;
    bool outWait = false;
    bool drag = false;
    engine::Vec2 pressPosition{};
    double beginDragTime = 0;

    // The speed a release `dx` pixels from the press after `duration` seconds chooses, or
    // nullopt-like STOP when the flick does not count (then `speedState` stays as it was).
    static AnimationSpeedState speedFor(float dx, double duration, AnimationSpeedState previous);

    void canSpin();

    void update() override;
    void remap(const engine::CloneMap& map) override;
    bool wantsPointer() const override { return true; }
    bool onPointerDown(const engine::PointerEvent& e) override;
    void onPointerUp(const engine::PointerEvent& e) override { release(e.design); }
    // The flick is a drag of this widget: its end is the release.
    bool handlesDrag() const override { return true; }
    void onEndDrag(const engine::PointerEvent& e) override { release(e.design); }

private:
    bool wheelStill() const;
    void release(engine::Vec2 at);
};
