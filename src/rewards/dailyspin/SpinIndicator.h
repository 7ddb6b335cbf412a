#pragma once
// The daily wheel's fixed pointer: a contact sensor at the top of the wheel. A pin is in
// contact while its angle on the turning wheel is within `contactDegrees` of the pointer's;
// each contact start clicks, and the contacts with the winning segment's pin start the
// final slow-down and then the stop. Checked by the rotator after every turn.

#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"

class SpinHandleObject;
class WheelRotator;

class SpinIndicator : public engine::Cloneable<SpinIndicator> {
public:
    static constexpr float kPointerAngle = 90.f;  // straight up

    std::int32_t stopPrizeIndex = 0;
    WheelRotator* rotator = nullptr;
    float contactDegrees = 5.f;

    // Looks at every pin of the wheel after it turned to `wheelAngle` degrees.
    void checkContacts(float wheelAngle);
    // Forgets the contacts (the wheel was reset).
    void resetContacts() { touching_.clear(); }

    void onContactStart(const SpinHandleObject& pin);
    void onContactEnd(const SpinHandleObject& pin);

    void remap(const engine::CloneMap& map) override;

private:
    std::vector<const SpinHandleObject*> touching_;
};
