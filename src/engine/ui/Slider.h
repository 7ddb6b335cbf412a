#pragma once
#include "engine/ui/UiEvent.h"
#include "engine/ui/Widget.h"

namespace engine {

class Sprite;

// A horizontal slider: pressing or dragging sets the value from the pointer's x. `fill`
// shows the value as its fill amount; `handle` moves along the width.
class Slider : public Cloneable<Slider, Widget> {
public:
    bool interactable = true;
    float minValue = 0, maxValue = 1;
    Sprite* fill = nullptr;
    GameObject* handle = nullptr;
    UiEvent<float> onValueChanged;

    float value() const { return value_; }
    void setValue(float v, bool notify = true);

    void start() override { refresh(); }
    void remap(const CloneMap& map) override;
    bool wantsPointer() const override { return interactable; }
    bool onPointerDown(const PointerEvent& e) override;
    bool handlesDrag() const override { return interactable; }
    void onDrag(const PointerEvent& e) override { setFromPointer(e); }

private:
    void setFromPointer(const PointerEvent& e);
    void refresh();
    float value_ = 0;
};

// Shows a value 0..1 as the fill of `fill` (its fillAmount).
class ProgressBar : public Cloneable<ProgressBar, Widget> {
public:
    Sprite* fill = nullptr;
    float value() const { return value_; }
    void setValue(float v);
    void start() override { setValue(value_); }
    void remap(const CloneMap& map) override;

private:
    float value_ = 0;
};

}  // namespace engine
