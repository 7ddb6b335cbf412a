#pragma once
// Implemented by components that have an opacity (sprites, labels, panels) so fades and
// animator "alpha" tracks can drive them.

#include <string_view>

namespace engine {

class Fadeable {
public:
    virtual ~Fadeable() = default;
    virtual float alpha() const = 0;
    virtual void setAlpha(float alpha) = 0;
};

// Implemented by components with properties an Animator track may drive beyond the built-in
// ones (e.g. a sprite's "frame"). Returns true when the property was taken.
class Animatable {
public:
    virtual ~Animatable() = default;
    virtual bool setAnimatedProperty(std::string_view property, float value) = 0;
};

// Stepped by the engine in the "tweens and animators" phase while registered (components
// register themselves on enable and leave on disable; see AnimationRegistry).
class Animated {
public:
    virtual ~Animated() = default;
    virtual void animate(float deltaTime, float unscaledDeltaTime) = 0;
};

} // namespace engine
