#pragma once
#include "engine/anim/Fadeable.h"
#include "engine/ui/Widget.h"

namespace engine {

// Groups widgets: its opacity multiplies into everything below it, its depth orders whole
// subtrees (nested panel depths add up), and with `clip` set its rectangle clips them.
class Panel : public Cloneable<Panel, Widget>, public Fadeable {
public:
    bool clip = false;
    Panel* asPanel() override { return this; }
    float alpha() const override { return alpha_; }
    void setAlpha(float a) override { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }

private:
    float alpha_ = 1;
};

}  // namespace engine
