#pragma once
// Trigger colliders. Every collider is a trigger: it never pushes anything, it reports when
// it starts to overlap another collider (onTriggerEnter on the components of both objects,
// once per entry) and it can be hit by ray casts. Its layer is its object's layer; its
// shape follows the object's world position, rotation and scale every physics step.
//
// Template entries (registered by registerColliderComponents):
//   {"type":"CircleCollider","radius":0.5,"offset":[x,y]}
//   {"type":"BoxCollider","size":[w,h],"offset":[x,y]}
// Sizes and offsets are in the object's local units.

#include "engine/scene/Component.h"
#include "engine/scene/Vec.h"

namespace engine {

class PhysicsWorld;

class Collider : public Component {
public:
    enum class Shape { Circle, Box };

    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 offset);
    virtual Shape shape() const = 0;

    // Called by PhysicsWorld: bumped whenever the shape's size or offset changes.
    unsigned revision() const { return revision_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Called by a PhysicsWorld that goes away before its colliders.
    void forgetWorld();

protected:
    Collider() = default;
    Collider(const Collider& other) : Component(other), offset_(other.offset_) {}
    void touch() { ++revision_; }

private:
    Vec2 offset_{};
    unsigned revision_ = 0;
    PhysicsWorld* world_ = nullptr;  // the world this collider is registered in, if any
};

class CircleCollider final : public Cloneable<CircleCollider, Collider> {
public:
    CircleCollider() = default;
    explicit CircleCollider(float radius) : radius_(radius) {}
    Shape shape() const override { return Shape::Circle; }
    float radius() const { return radius_; }
    void setRadius(float radius);

private:
    float radius_ = 0.5f;
};

class BoxCollider final : public Cloneable<BoxCollider, Collider> {
public:
    BoxCollider() = default;
    explicit BoxCollider(Vec2 size) : size_(size) {}
    Shape shape() const override { return Shape::Box; }
    Vec2 size() const { return size_; }
    void setSize(Vec2 size);

private:
    Vec2 size_{1, 1};
};

// Adds "CircleCollider" and "BoxCollider" to the ComponentRegistry.
void registerColliderComponents();

}  // namespace engine
