#pragma once
// The trigger world: keeps one body per enabled collider, moves the bodies to their objects
// each step, reports new overlaps and answers ray casts filtered by layer mask.
//
// It is an engine system (PhysicsWorld::of(engine) finds or adds it): step() runs once per
// fixed step, after every fixedUpdate. Enter events are delivered
// after the simulation step, to the enabled components of both objects (each object hears
// about the other); a collider that is disabled or destroyed by an earlier event of the same
// step gets no further events. Main thread only.

#include "engine/core/EngineSystem.h"
#include "engine/scene/Vec.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine {

class Collider;
class GameObject;

struct RaycastHit {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Vec2 point;        // world position where the ray enters the shape
    Vec2 normal;       // surface normal there (zero when the ray starts inside)
    float distance = 0;
};

class PhysicsWorld final : public EngineSystem {
public:
    static constexpr unsigned kAllLayers = ~0u;
    // Every layer but 2 ("Ignore Raycast"): what a ray cast sees unless told otherwise.
    static constexpr unsigned kDefaultRaycastLayers = ~(1u << 2);

    PhysicsWorld();
    ~PhysicsWorld() override;

    // The engine's world, added on first use.
    static PhysicsWorld& of(Engine& engine);
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Colliders register themselves while enabled.
    void add(Collider& collider);
    void remove(Collider& collider);
    size_t colliderCount() const;

    // Colliders on layers `a` and `b` (0..31) stop triggering each other, both ways (a == b:
    // within the layer), or trigger again with `ignore` false. Pairs that already touch
    // keep their contact until they part. Every pair of layers triggers by default.
    void ignoreLayerCollision(int a, int b, bool ignore = true);

    void step(float dt);
    void fixedStep(Engine&, float fixedDeltaTime) override { step(fixedDeltaTime); }

    // The nearest collider on the layers of `layerMask` along the ray from `origin` in
    // `direction` (need not be normalised) up to `distance`. A collider that contains the
    // origin counts as hit at distance 0.
    std::optional<RaycastHit> raycast(Vec2 origin, Vec2 direction, float distance,
                                      unsigned layerMask = kDefaultRaycastLayers);
    // Every such collider, nearest first (one hit per collider).
    std::vector<RaycastHit> raycastAll(Vec2 origin, Vec2 direction, float distance,
                                       unsigned layerMask = kDefaultRaycastLayers);

private:
    std::vector<RaycastHit> cast(Vec2 origin, Vec2 direction, float distance, unsigned layerMask, bool nearestOnly);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
