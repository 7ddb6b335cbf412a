/*
 * Places scene objects by their parent-relative values and works out world values on demand.
 * Setters change local fields and call markDirty, which flags the subtree; world getters go
 * through refresh, which brings the ancestors up to date before combining their cached values with
 * the local ones. World setters convert into the parent's space and then use the local setters.
 */
#include "engine/scene/Transform.h"

#include "engine/scene/GameObject.h"

namespace engine {

Transform* Transform::parent() const {
    GameObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    markDirty();
}

void Transform::setLocalRotation(float degrees) {
    euler_.z = degrees;
    markDirty();
}

void Transform::setLocalEulerAngles(Vec3 e) {
    euler_ = e;
    markDirty();
}

void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    markDirty();
}

// The owner and the cached world values stay behind, because the two transforms may hang under
// different parents.
void Transform::copyLocalFrom(const Transform& other) {
    localPosition_ = other.localPosition_;
    euler_ = other.euler_;
    localScale_ = other.localScale_;
    markDirty();
}

// A dirty transform always has a dirty subtree (a child is only refreshed after its
// parent), so the walk can stop at the first dirty node.
void Transform::markDirty() {
    if (dirty_) return;
    dirty_ = true;
    for (auto& child : owner_->children()) child->transform().markDirty();
}

void Transform::refresh() const {
    if (!dirty_) return;
    const Affine2D local = Affine2D::trs(localPosition_.xy(), euler_.z, {localScale_.x, localScale_.y});
    if (const Transform* p = parent()) {
        // The lines below read the parent's cached fields directly, so they must be current first.
        // The recursion climbs until it meets a clean transform or the root.
        p->refresh();
        // The parent stands on the left so that the local matrix applies first: with a parent at
        // (10, 0) rotated by 90 degrees, a child at local (2, 0) lands at about (10, 2).
        world_ = p->world_ * local;
        worldZ_ = p->worldZ_ + localPosition_.z * p->worldScale_.z;
        // Angles are summed without wrapping, so 350 under 20 reads as 370.
        worldRotation_ = p->worldRotation_ + euler_.z;
        worldScale_ = {p->worldScale_.x * localScale_.x, p->worldScale_.y * localScale_.y,
                       p->worldScale_.z * localScale_.z};
    } else {
        world_ = local;
        worldZ_ = localPosition_.z;
        worldRotation_ = euler_.z;
        worldScale_ = localScale_;
    }
    dirty_ = false;
}

const Affine2D& Transform::worldMatrix() const {
    refresh();
    return world_;
}

Vec3 Transform::position() const {
    refresh();
    return {world_.tx, world_.ty, worldZ_};
}

void Transform::setPosition(Vec3 world) {
    if (const Transform* p = parent()) {
        setLocalPosition(p->inverseTransformPoint(world));
    } else {
        setLocalPosition(world);
    }
}

float Transform::rotation() const {
    refresh();
    return worldRotation_;
}

void Transform::setRotation(float worldDegrees) {
    const Transform* p = parent();
    setLocalRotation(p ? worldDegrees - p->rotation() : worldDegrees);
}

Vec3 Transform::lossyScale() const {
    refresh();
    return worldScale_;
}

Vec3 Transform::transformPoint(Vec3 local) const {
    refresh();
    const Vec2 w = world_.apply(local.xy());
    return {w.x, w.y, worldZ_ + local.z * worldScale_.z};
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    refresh();
    // A singular matrix inverts to the identity, so x and y then come back as the world values.
    const Vec2 l = world_.inverse().apply(world.xy());
    const float sz = worldScale_.z;
    return {l.x, l.y, sz != 0 ? (world.z - worldZ_) / sz : 0.0f};
}

} // namespace engine
