#pragma once
// The play field's touch area: a press asks the dropper for a medal. (The controller's
// double-tap shortcut counts every press, wherever it lands.)
#include "engine/ui/Widget.h"

class PlayFieldTouch : public engine::Cloneable<PlayFieldTouch, engine::Widget> {
public:
    bool wantsPointer() const override { return true; }
    bool onPointerDown(const engine::PointerEvent&) override;
};
