/*
 * Switches a cell between its pictures by activating one object of reelObject, with reelIndex as
 * the record that shownAnimator reads later. An out-of-range id is recorded too, so after a blank
 * cell shownAnimator answers nullptr instead of an old picture's animator.
 */
#include "play/Reel.h"

#include "engine/anim/Animator.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"

void Reel::showPicture(int picture) {
    for (auto* o : reelObject)
        if (o) o->setActive(false);
    reelIndex = picture;
    if (picture < 0 || picture >= static_cast<int>(reelObject.size())) return;
    if (auto* o = reelObject[static_cast<std::size_t>(picture)]) o->setActive(true);
}

engine::Animator* Reel::shownAnimator() const {
    if (reelIndex < 0 || reelIndex >= static_cast<int>(reelObject.size())) return nullptr;
    auto* o = reelObject[static_cast<std::size_t>(reelIndex)];
    return o ? o->getComponent<engine::Animator>() : nullptr;
}

void Reel::remap(const engine::CloneMap& map) {
    for (auto*& o : reelObject) o = map.map(o);
}
