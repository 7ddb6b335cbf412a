/*
 * Keeps a slider's value inside its range and its fill and handle in step with it. Presses and
 * drags both end in setFromPointer(), which turns the pointer's x into a fraction of the width and
 * passes the result to setValue(), where clamping, refreshing and notifying happen. ProgressBar
 * does the same for a plain 0..1 value, without events.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Sprite.h"

namespace engine {

void Slider::setValue(float v, bool notify) {
    // std::clamp needs lo <= hi, while minValue may be the larger one on a reversed slider.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    bool changed = v != value_;
    value_ = v;
    refresh();
    if (changed && notify) onValueChanged.invoke(v);
}

void Slider::refresh() {
    // With min 10, max 0 and value 4, t is -6 / -10 = 0.6; an empty range gives 0 instead of a
    // division by zero.
    float range = maxValue - minValue;
    float t = range != 0 ? (value_ - minValue) / range : 0;
    if (fill) fill->fillAmount = t;
    if (handle) {
        float x0, y0, x1, y1;
        localRect(x0, y0, x1, y1);
        Vec3 p = handle->transform().localPosition();
        handle->transform().setLocalPosition(x0 + (x1 - x0) * t, p.y, p.z);
    }
}

void Slider::remap(const CloneMap& map) {
    fill = map.map(fill);
    handle = map.map(handle);
}

bool Slider::onPointerDown(const PointerEvent& e) {
    setFromPointer(e);
    return true;
}

void Slider::setFromPointer(const PointerEvent& e) {
    if (!interactable) return;
    float x0, y0, x1, y1;
    localRect(x0, y0, x1, y1);
    if (x1 <= x0) return;
    float t = (worldToLocal(e.world).x - x0) / (x1 - x0);
    setValue(minValue + std::clamp(t, 0.f, 1.f) * (maxValue - minValue));
}

void ProgressBar::setValue(float v) {
    value_ = std::clamp(v, 0.f, 1.f);
    if (fill) fill->fillAmount = value_;
}

void ProgressBar::remap(const CloneMap& map) { fill = map.map(fill); }

}  // namespace engine
