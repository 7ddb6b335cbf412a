#pragma once
// Base of every UI widget: a rectangle in the owner's local space (design pixels under the
// UI root), drawn in order of panel depth, widget depth, then hierarchy order. Widgets that
// take the pointer say so through wantsPointer(); Input routes presses to the front-most one.

#include <optional>

#include "engine/render/Color.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/Component.h"
#include "engine/scene/Vec.h"

namespace engine {

class UiDrawContext;
class Input;
class Panel;

// What a widget inherits from its ancestors when drawn.
struct DrawState {
    Affine2D world;               // local -> world units
    float alpha = 1;              // product of the panels' opacities above it
    std::optional<ClipRect> clip; // clipping panels' intersection, world units
    bool ambient = false;         // under an object an ambient animation loop drives
};

struct PointerEvent {
    Vec2 world;          // pointer position, world units
    Vec2 design;         // pointer position, design pixels (top-left origin, y down)
    Vec2 deltaWorld;     // movement since the last event of this press
    int pointerId = 0;
    Input* input = nullptr;  // the router delivering this event
};

class Widget : public Component {
public:
    Vec2 size{0, 0};        // width, height in local units; 0 = take the size of a sibling widget
    Vec2 pivot{0.5f, 0.5f}; // 0,0 = bottom-left corner at the object's position
    int depth = 0;
    Color color{255, 255, 255, 255};
    // Takes presses even without handling them (modal backdrops), so nothing behind reacts.
    bool raycastTarget = false;

    // Size used for drawing and hit tests: own size, else the first sized widget on the object.
    Vec2 effectiveSize() const;
    // Local rectangle (x0, y0, x1, y1) from size and pivot.
    void localRect(float& x0, float& y0, float& x1, float& y1) const;
    // True when the world point lies inside the widget's rectangle.
    bool containsWorld(Vec2 world) const;
    // Local point (relative to the object's pivot) of a world point.
    Vec2 worldToLocal(Vec2 world) const;

    virtual void draw(UiDrawContext&, const DrawState&) {}

    Widget* asWidget() override { return this; }
    // This widget as a panel, or nullptr (cheap check for the per-frame UI walk).
    virtual Panel* asPanel() { return nullptr; }

    // Pointer routing (main thread, from Input).
    virtual bool wantsPointer() const { return false; }
    // Return false to let the press fall through to widgets behind.
    virtual bool onPointerDown(const PointerEvent&) { return true; }
    virtual void onPointerUp(const PointerEvent&) {}
    // Press and release on the widget without a drag.
    virtual void onPointerClick(const PointerEvent&) {}
    // Widgets that scroll or slide take drags; a drag that starts on a widget that does not
    // goes to the nearest ancestor that does.
    virtual bool handlesDrag() const { return false; }
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}
    // Keyboard focus (InputField).
    virtual void onFocusLost() {}

protected:
    // Draws the quad of the local rectangle [x0,x1] x [y0,y1] with uv [u0,u1] x [v0,v1].
    static void drawRect(UiDrawContext& ctx, const DrawState& st, const TextureHandle* tex, float x0, float y0,
                         float x1, float y1, Color tint, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);
};

}  // namespace engine
