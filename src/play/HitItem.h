#pragma once
// One hit effect. Its animation's end event calls "hitActionFinish", which rewinds it to
// "New State" and hides it.
#include "engine/scene/Component.h"

class HitItem : public engine::Cloneable<HitItem> {
public:
    void hitActionFinish();
    void awake() override;
};
