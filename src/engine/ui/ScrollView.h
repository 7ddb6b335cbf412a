#pragma once
#include "engine/ui/Widget.h"

namespace engine {

// Scrolls `content` (a child) inside this widget's rectangle by dragging, with inertia after
// release. The content's position at start is the top of the range; the range is the content
// size (explicit `contentSize`, else the extent of a Grid on the content) minus the view.
// Clipping comes from a clipping Panel on the same object (the template loader adds one).
class ScrollView : public Cloneable<ScrollView, Widget> {
public:
    GameObject* content = nullptr;
    bool vertical = true;
    bool horizontal = false;
    Vec2 contentSize{0, 0};
    float decelerationRate = 0.135f;  // velocity kept after one second

    // Scrolled distance from the start, 0..maxOffset() per axis (x to the left, y upwards).
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 o);
    Vec2 maxOffset() const;
    Vec2 velocity() const { return velocity_; }
    bool isDragging() const { return dragging_; }
    // Back to the top, no motion (call after refilling the content).
    void resetPosition();

    void start() override;
    void update() override;
    void remap(const CloneMap& map) override;
    bool wantsPointer() const override { return true; }
    bool handlesDrag() const override { return true; }
    void onBeginDrag(const PointerEvent&) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent&) override;

    // Advances inertia by dt seconds (update() calls it with the frame time).
    void step(float dt);

private:
    void apply();
    Vec2 origin_{};
    bool haveOrigin_ = false;
    Vec2 offset_{};
    Vec2 velocity_{};
    Vec2 dragAccum_{};
    bool dragging_ = false;
};

}  // namespace engine
