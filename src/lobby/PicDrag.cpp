/*
 * Moves or resizes a square crop frame from drags, refusing a step that breaks its limits instead
 * of clamping it. A pointer event becomes a picture-local step, the frame is read from
 * mainMaskPanel, step checks the change, and setFrame writes it to the panel, handles, touch area
 * and popup. With the state in the panel, the separate drag objects have no copies to keep equal.
 */
#include "lobby/PicDrag.h"

#include <cmath>

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Panel.h"
#include "lobby/UploadPicPopup.h"

engine::Vec2 PicDrag::Frame::handle(int type) const {
    const float o = side / 2 + kHandleOffset;
    const bool left = type == 0 || type == 2;
    const bool top = type == 0 || type == 1;
    return {centre.x + (left ? -o : o), centre.y + (top ? o : -o)};
}

bool PicDrag::step(Frame& f, int type, engine::Vec2 delta) {
    Frame next = f;
    if (type >= 0 && type <= 3) {
        const bool left = type == 0 || type == 2;
        const bool top = type == 0 || type == 1;
        // Growth of the side: the dragged corner follows the drag, the opposite one stays.
        float grow = delta.x != 0 ? (left ? -delta.x : delta.x) : (top ? delta.y : -delta.y);
        if (grow == 0) return false;
        // The vertical part of a drag counts only when delta.x is exactly 0. With side 200 centred
        // on 0, dragging the top-left corner by x -10 gives side 210 and centre (-5, 5), so the
        // right edge stays at 100.
        next.side = f.side + grow;
        next.centre.x += (left ? -grow : grow) / 2;
        next.centre.y += (top ? grow : -grow) / 2;
        const engine::Vec2 lt = next.handle(0), rb = next.handle(3);
        // The limits apply to the handles, 5 outside the frame: their gap is the side plus 10, so
        // a resize leaves the side at 97 or more and the frame's edges within 247 of the picture's
        // centre.
        if (next.side <= 0 || lt.x < -kEdge || rb.x > kEdge || rb.x - lt.x < kMinHandleGap || lt.y > kEdge ||
            rb.y < -kEdge)
            return false;
        f = next;
        return true;
    }
    if (type != 4) return false;
    const engine::Vec2 lt = f.handle(0), rb = f.handle(3);
    // Each axis is judged on its own, so a frame stopped at the left limit can still slide up or
    // down in the same drag.
    bool moved = false;
    // The bottom-right limit is 251, one unit inside the picture's edge.
    if (delta.x != 0 && !(lt.x + delta.x < -kEdge) && !(rb.x + delta.x > kEdge - 1)) {
        next.centre.x += delta.x;
        moved = true;
    }
    if (delta.y != 0 && !(lt.y + delta.y > kEdge) && !(rb.y + delta.y < -(kEdge - 1))) {
        next.centre.y += delta.y;
        moved = true;
    }
    if (moved) f = next;
    return moved;
}

PicDrag::Frame PicDrag::frame() const {
    Frame f;
    if (!mainMaskPanel) return f;
    engine::Vec3 p = mainMaskPanel->gameObject().transform().localPosition();
    f.centre = {p.x, p.y};
    f.side = mainMaskPanel->size.x;
    return f;
}

void PicDrag::OnDrag(engine::Vec2 delta) {
    Frame f = frame();
    if (step(f, moveType, delta)) setFrame(f);
}

void PicDrag::setFrame(const Frame& f) {
    if (!mainMaskPanel) return;
    mainMaskPanel->gameObject().transform().setLocalPosition(f.centre.x, f.centre.y, 0);
    mainMaskPanel->size = {f.side, f.side};
    // The order must match moveType 0 to 3, since the index is passed to handle.
    engine::GameObject* handles[4] = {ltMoveBtn, rtMoveBtn, lbMoveBtn, rbMoveBtn};
    for (int i = 0; i < 4; ++i)
        if (handles[i]) {
            engine::Vec2 h = f.handle(i);
            handles[i]->transform().setLocalPosition(h.x, h.y, 0);
        }
    if (maskCollider) {
        maskCollider->gameObject().transform().setLocalPosition(f.centre.x, f.centre.y, 0);
        maskCollider->size = {f.side, f.side};
    }
    if (picturePopup) picturePopup->placeCropMarkers(f);
}

void PicDrag::onDrag(const engine::PointerEvent& e) {
    // The step in the picture's own units: the frame and handles share one parent.
    engine::GameObject* parent = gameObject().parent();
    if (!parent) return;
    // Subtracting two converted points cancels the parent's position but keeps its scale and
    // rotation in the step.
    engine::Vec3 now = parent->transform().inverseTransformPoint({e.world.x, e.world.y, 0});
    engine::Vec3 before =
        parent->transform().inverseTransformPoint({e.world.x - e.deltaWorld.x, e.world.y - e.deltaWorld.y, 0});
    OnDrag({now.x - before.x, now.y - before.y});
}

void PicDrag::remap(const engine::CloneMap& map) {
    map.fix(mainMaskPanel);
    map.fix(maskCollider);
    ltMoveBtn = map.map(ltMoveBtn);
    rtMoveBtn = map.map(rtMoveBtn);
    lbMoveBtn = map.map(lbMoveBtn);
    rbMoveBtn = map.map(rbMoveBtn);
    map.fix(picturePopup);
}
