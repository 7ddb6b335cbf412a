/*
 * Keeps the list of components stepped each frame usable while their own animate() calls change
 * it.
 */
#include "engine/anim/AnimationRegistry.h"

#include "engine/anim/Fadeable.h"

#include <algorithm>

namespace engine {

void AnimationRegistry::add(Animated* a) {
    if (a && std::find(items_.begin(), items_.end(), a) == items_.end()) items_.push_back(a);
}

void AnimationRegistry::remove(Animated* a) {
    auto it = std::find(items_.begin(), items_.end(), a);
    if (it == items_.end()) return;
    // Erasing here would shift the slots that step() is indexing.
    if (stepping_) *it = nullptr;
    else items_.erase(it);
}

void AnimationRegistry::step(float deltaTime, float unscaledDeltaTime) {
    stepping_ = true;
    // Taking the count up front leaves additions for the next step, and indexing survives the
    // vector's reallocation.
    const std::size_t n = items_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Animated* a = items_[i]) a->animate(deltaTime, unscaledDeltaTime);
    stepping_ = false;
    std::erase(items_, nullptr);
}

std::size_t AnimationRegistry::count() const {
    return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [](Animated* a) { return a; }));
}

} // namespace engine
