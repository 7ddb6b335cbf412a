#pragma once
// The turning disc of the daily wheel. A swipe starts it at 600 (FAST) or 200 (SLOW)
// degrees per second and asks the server for the prize; the answer's segment starts a 4 s
// slow-down to a cruise of 80, the pointer's touch of the winning pin a 3 s slow-down (not
// below 20), and the pointer leaving that pin the stop, where the prize is announced and the
// lobby told. An answer that names no segment (a refusal, a missing code, a segment out of
// range) stops the wheel at once with a message. Main thread only.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"
#include "rewards/dailyspin/SpinSwipeController.h"

namespace engine {
class Routine;
}
class SpinIndicator;

class WheelRotator : public engine::Cloneable<WheelRotator> {
public:
    using Speed = SpinSwipeController::AnimationSpeedState;
    static constexpr int kSegments = 10;

    SpinIndicator* indicator = nullptr;
    float firstReduceSpeedSec = 4;
    float secondReduceSpeedSec = 3;
    float firstLimitSpeed = 80;
    float secondLimitSpeed = 20;
    float spinSpeed = 0;
    float moveDelta = 0;
    float firstReduceRatio = 1, secondReduceRatio = 1;
    bool isWhileReduceSpeed = false;
    bool isWhileGoingStop = false;
    bool isWhileStopStart = false;
    float elpasedTimeAfterReduceSpeedSign = 0;
    bool isStopStart = false;
    bool isGoingtoStop = false;
    Speed spinSpeedType = Speed::STOP;

    void initSpinWheel();
    void StartRotate(Speed speed);
    void StartStopSpinProcess() { isWhileStopStart = true; }
    void StopSpinProcess() { isWhileGoingStop = true; }
    // One frame of the turn (the per-frame update).
    void turn(float dt);
    // The wheel's angle, degrees (counter-clockwise; the turn is clockwise).
    float angle() const;
    void onPrizeAnswer(const std::string& code, const nlohmann::json& answer);

    void update() override;
    void remap(const engine::CloneMap& map) override;

private:
    void stop();
    void refuse(const std::string& messageKey);
    engine::Routine requestPrize();
};
