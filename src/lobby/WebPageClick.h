#pragma once
#include "engine/ui/Widget.h"

// On a label with link markup: a tap on a link opens it in the system browser. Its tap
// area is the label's box.
class WebPageClick : public engine::Cloneable<WebPageClick, engine::Widget> {
public:
    void OnClick(engine::Vec2 world);
    bool wantsPointer() const override { return true; }
    void onPointerClick(const engine::PointerEvent& e) override { OnClick(e.world); }
};

// Same behaviour, on the fan-page label.
class FanPageClick : public engine::Cloneable<FanPageClick, WebPageClick> {};
