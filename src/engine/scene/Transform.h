#pragma once
// Position, rotation and scale of one GameObject, relative to its parent.
//
// Every GameObject has exactly one Transform (GameObject::transform()); the parent chain is
// the GameObject hierarchy. Rotation is around z in degrees (x and y of the euler triple are
// stored for templates but do not take part in the 2D matrix). z of a position is kept as a
// depth: world z = parent world z + local z * parent world scale z.
//
// World values are cached and recomputed lazily after a change to this transform or any
// ancestor.

#include "engine/scene/Vec.h"

namespace engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform* parent() const;

    // Local (relative to the parent).
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    void setLocalPosition(float x, float y, float z = 0) { setLocalPosition({x, y, z}); }
    float localRotation() const { return euler_.z; }  // degrees around z
    void setLocalRotation(float degrees);
    Vec3 localEulerAngles() const { return euler_; }
    void setLocalEulerAngles(Vec3 e);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);
    void setLocalScale(float uniform) { setLocalScale({uniform, uniform, uniform}); }

    // World.
    Vec3 position() const;
    void setPosition(Vec3 world);
    float rotation() const;  // world degrees around z
    void setRotation(float worldDegrees);
    Vec3 lossyScale() const;
    const Affine2D& worldMatrix() const;

    // Local point of this transform -> world, and back. z follows the depth rule above.
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;

    // Copies the local values (used by clone).
    void copyLocalFrom(const Transform& other);
    // Marks this transform and its subtree as needing recomputation.
    void markDirty();

private:
    void refresh() const;

    GameObject* owner_;
    Vec3 localPosition_{};
    Vec3 euler_{};
    Vec3 localScale_{1, 1, 1};

    mutable bool dirty_ = true;
    mutable Affine2D world_{};
    mutable float worldZ_ = 0;
    mutable float worldRotation_ = 0;
    mutable Vec3 worldScale_{1, 1, 1};
};

} // namespace engine
