#pragma once
// Component of every reel cell: one picture object per reel picture id, exactly one active.

#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class Animator;
class GameObject;
}  // namespace engine

class Reel : public engine::Cloneable<Reel> {
public:
    std::vector<engine::GameObject*> reelObject;  // index = picture id (Global::REEL_IMAGE)
    int reelIndex = 0;                            // picture shown

    // Deactivates every picture object, then activates picture `picture` (ignored when out
    // of range, leaving the cell blank rather than failing).
    void showPicture(int picture);
    // Animator of the picture shown, or nullptr.
    engine::Animator* shownAnimator() const;

    void remap(const engine::CloneMap& map) override;
};
