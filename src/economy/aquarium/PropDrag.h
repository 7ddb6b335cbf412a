#pragma once
// The drag handle of a placed prop: while dragging is on, a drag moves the prop (this
// object) in its layer, kept inside the tank, and marks it as moved. Main thread only.
//
// Template fields: "size" (the touch area in design pixels).
#include "engine/scene/Vec.h"
#include "engine/ui/Widget.h"

class PropDrag : public engine::Cloneable<PropDrag, engine::Widget> {
public:
    // The tank, as the server accepts positions: |x| <= 360, |y| <= 640.
    static constexpr float kHalfWidth = 360.f, kHalfHeight = 640.f;

    bool dragOn = false;

    bool wantsPointer() const override { return dragOn; }
    bool handlesDrag() const override { return dragOn; }
    void onDrag(const engine::PointerEvent& e) override;
};
