#pragma once
// The crop frame's drag handler: one on the frame itself (moveType 4) and one on each corner
// handle (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right). Coordinates are local to
// the picture, which spans -252..252 on both axes (y up); the frame is square.
//
// The frame's state lives in `mainMaskPanel`: its object's position is the frame's centre and
// its widget size the side. Main thread only.

#include "engine/scene/Vec.h"
#include "engine/ui/Widget.h"

namespace engine {
class GameObject;
class Panel;
}  // namespace engine
class UploadPicPopup;

class PicDrag : public engine::Cloneable<PicDrag, engine::Widget> {
public:
    static constexpr float kEdge = 252.f;
    static constexpr float kHandleOffset = 5.f;   // handles sit this far outside the corners
    static constexpr float kMinHandleGap = 107.f;

    // The frame as plain numbers, for the rules below.
    struct Frame {
        engine::Vec2 centre;
        float side = 0;
        // Handle positions (offset half the side plus 5 on each axis).
        engine::Vec2 handle(int moveType) const;
    };
    // One drag step of `moveType` by `delta`; false (frame unchanged) when the rules refuse.
    static bool step(Frame& frame, int moveType, engine::Vec2 delta);

    int moveType = 4;
    engine::Panel* mainMaskPanel = nullptr;
    engine::Widget* maskCollider = nullptr;
    engine::GameObject* ltMoveBtn = nullptr;
    engine::GameObject* rtMoveBtn = nullptr;
    engine::GameObject* lbMoveBtn = nullptr;
    engine::GameObject* rbMoveBtn = nullptr;
    UploadPicPopup* picturePopup = nullptr;

    // Applies one drag step (picture-local units) and lays out the handles, the touch area
    // and the popup's crop markers.
    void OnDrag(engine::Vec2 delta);
    Frame frame() const;
    // Puts the frame at `f` and lays everything out (used when a new picture is chosen).
    void setFrame(const Frame& f);

    bool wantsPointer() const override { return true; }
    bool handlesDrag() const override { return true; }
    void onDrag(const engine::PointerEvent& e) override;
    void remap(const engine::CloneMap& map) override;
};
