#pragma once
// The play field's touch area: a press asks the dropper for a medal and feeds the
// controller's double-tap shortcut.
#include "engine/ui/Widget.h"

class PlayFieldTouch : public engine::Cloneable<PlayFieldTouch, engine::Widget> {
public:
    bool wantsPointer() const override { return true; }
    bool onPointerDown(const engine::PointerEvent&) override;
};
