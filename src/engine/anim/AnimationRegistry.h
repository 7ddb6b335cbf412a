#pragma once
// The Animated components to step each frame. Owned by the Engine. Removal during a step is
// safe (the slot is cleared and compacted afterwards); ones added during a step start next
// frame. Main thread only.

#include <cstddef>
#include <vector>

namespace engine {

class Animated;

class AnimationRegistry {
public:
    void add(Animated* a);
    void remove(Animated* a);
    void step(float deltaTime, float unscaledDeltaTime);
    std::size_t count() const;

private:
    std::vector<Animated*> items_;
    bool stepping_ = false;
};

} // namespace engine
