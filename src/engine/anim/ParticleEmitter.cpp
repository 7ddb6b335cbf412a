/*
 * Simulates short-lived particles in a vector owned by the component. Each animate() moves and
 * ages the living ones, removes the expired ones and then spawns what the rate owes, so freed
 * places count towards maxParticles in the same step. Enabling registers the component for
 * stepping, and play() and stop() only control spawning.
 */
#include "engine/anim/ParticleEmitter.h"

#include "engine/anim/AnimationRegistry.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Random.h"

#include <algorithm>
#include <cmath>

namespace engine {

ParticleEmitter::ParticleEmitter(const ParticleEmitter& o)
    : Cloneable<ParticleEmitter>(o), Animated(o), rate(o.rate), lifetimeMin(o.lifetimeMin),
      lifetimeMax(o.lifetimeMax), velocityMin(o.velocityMin), velocityMax(o.velocityMax), gravity(o.gravity),
      startSize(o.startSize), endSize(o.endSize), startAlpha(o.startAlpha), endAlpha(o.endAlpha),
      maxParticles(o.maxParticles), duration(o.duration), playOnAwake(o.playOnAwake) {}

// Particles already alive are kept; only the duration clock and the owed fraction start over.
void ParticleEmitter::play() {
    emitting_ = true;
    elapsed_ = 0;
    emitted_ = 0;
}

void ParticleEmitter::stop(bool clearAll) {
    emitting_ = false;
    if (clearAll) particles_.clear();
}

void ParticleEmitter::emit(int count) {
    if (!isAttached() || count <= 0) return;
    Engine* e = Engine::current();
    const Vec3 origin = gameObject().transform().position();
    for (int i = 0; i < count && particles_.size() < maxParticles; ++i) {
        Particle p;
        p.position = origin;
        if (e) {
            Random& r = e->random();
            p.velocity = {r.range(velocityMin.x, velocityMax.x), r.range(velocityMin.y, velocityMax.y),
                          r.range(velocityMin.z, velocityMax.z)};
            p.lifetime = r.range(lifetimeMin, lifetimeMax);
        } else {
            // Without an engine there is no random source, so the middle velocity and the shortest
            // lifetime are used.
            p.velocity = lerp(velocityMin, velocityMax, 0.5f);
            p.lifetime = lifetimeMin;
        }
        // The age is divided by the lifetime later, so it must not be zero.
        p.lifetime = std::max(p.lifetime, 1e-3f);
        p.size = startSize;
        p.alpha = startAlpha;
        particles_.push_back(p);
    }
}

void ParticleEmitter::awake() {
    if (playOnAwake) play();
}

void ParticleEmitter::onEnable() {
    if (Engine* e = Engine::current(); e && !registered_) {
        e->animations().add(this);
        registered_ = true;
    }
}

void ParticleEmitter::onDisable() {
    // registered_ pairs each removal with an earlier add, which also makes the repeated call from
    // onDestroy() harmless.
    if (Engine* e = Engine::current(); e && registered_) e->animations().remove(this);
    registered_ = false;
}

void ParticleEmitter::onDestroy() { onDisable(); }

void ParticleEmitter::animate(float dt, float) {
    if (dt <= 0) return;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        const float k = std::min(1.0f, p.age / p.lifetime);
        p.size = lerp(startSize, endSize, k);
        p.alpha = lerp(startAlpha, endAlpha, k);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!emitting_) return;
    elapsed_ += dt;
    // The step that reaches the duration still spawns its share below.
    if (duration > 0 && elapsed_ >= duration) emitting_ = false;
    emitted_ += std::max(0.0f, rate) * dt;
    const int n = static_cast<int>(std::floor(emitted_));
    // The fraction is carried over: at rate 10 and steps of 0.25 s, 2.5 are owed, 2 spawn and 0.5
    // stays, so the next step spawns 3. Particles refused by the cap are not owed again.
    emitted_ -= static_cast<float>(n);
    emit(n);
}

} // namespace engine
