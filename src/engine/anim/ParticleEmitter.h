#pragma once
// A small particle emitter: spawns particles at its object's world position at `rate` per
// second, moves them by their velocity and `gravity`, and drops them after their lifetime.
// Renderers draw particles() (world coordinates; size and alpha interpolate from start to
// end over each particle's life). Random values come from the engine's seeded Random.
// Stepped in the "tweens and animators" phase while the object is live.

#include "engine/anim/Fadeable.h"
#include "engine/scene/Component.h"
#include "engine/scene/Vec.h"

#include <vector>

namespace engine {

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    float alpha = 1;
};

class ParticleEmitter : public Cloneable<ParticleEmitter>, public Animated {
public:
    ParticleEmitter() = default;
    ParticleEmitter(const ParticleEmitter& other);  // settings only, no live particles

    float rate = 10;             // particles per second while emitting
    float lifetimeMin = 1, lifetimeMax = 1;
    Vec3 velocityMin{-1, -1, 0}, velocityMax{1, 1, 0};
    Vec3 gravity{};
    float startSize = 1, endSize = 1;
    float startAlpha = 1, endAlpha = 0;
    std::size_t maxParticles = 256;
    float duration = 0;          // emitting stops after this many seconds; <= 0: no end
    bool playOnAwake = true;

    void play();                 // starts emitting (and the duration) again
    void stop(bool clear = false);
    void emit(int count);        // spawns `count` at once (up to maxParticles)
    void clear() { particles_.clear(); }
    bool isEmitting() const { return emitting_; }
    // Emitting or any particle still alive.
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void animate(float deltaTime, float unscaledDeltaTime) override;

private:
    std::vector<Particle> particles_;
    bool emitting_ = false;
    float emitted_ = 0;  // fractional particles owed
    float elapsed_ = 0;
    bool registered_ = false;
};

} // namespace engine
