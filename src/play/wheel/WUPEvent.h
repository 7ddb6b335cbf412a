#pragma once
// On the double-up coin rain: the animation's end event "finishDropCoinAni" tells the popup.

#include "engine/scene/Component.h"

class WUPEvent : public engine::Cloneable<WUPEvent> {
public:
    void finishDropCoinAni();
    void awake() override;
};
