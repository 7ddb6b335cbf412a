/*
 * Holds the shape data of trigger colliders and ties their registration in the engine's physics
 * world to the time they are enabled. Setters store a value and bump the revision; the world
 * notices the new number at its next sync and rebuilds the shape then. Template entries go through
 * the same setters.
 */
#include "engine/physics/Collider.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace engine {

void Collider::setOffset(Vec2 offset) {
    offset_ = offset;
    touch();
}

void Collider::onEnable() {
    world_ = &PhysicsWorld::of(engine());
    world_->add(*this);
}

void Collider::onDisable() {
    // onDestroy comes through here too, so a call after onDisable, or after the world has gone,
    // finds null and does nothing.
    if (world_)
        world_->remove(*this);
    world_ = nullptr;
}

void Collider::onDestroy() { onDisable(); }

// Must not call remove(): the world is looping over its entries when it calls this.
void Collider::forgetWorld() { world_ = nullptr; }

void CircleCollider::setRadius(float radius) {
    radius_ = std::fabs(radius);
    touch();
}

void BoxCollider::setSize(Vec2 size) {
    size_ = {std::fabs(size.x), std::fabs(size.y)};
    touch();
}

namespace {

Vec2 readVec2(const nlohmann::json& props, const char* key, Vec2 fallback) {
    auto it = props.find(key);
    if (it == props.end())
        return fallback;
    // A missing key gives the fallback, but a malformed value throws. Elements after the second
    // are ignored.
    if (!it->is_array() || it->size() < 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        throw std::invalid_argument(std::string(key) + " must be [x, y]");
    return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

float readNumber(const nlohmann::json& props, const char* key, float fallback) {
    auto it = props.find(key);
    if (it == props.end())
        return fallback;
    if (!it->is_number() || !std::isfinite(it->get<double>()))
        throw std::invalid_argument(std::string(key) + " must be a number");
    return it->get<float>();
}

}  // namespace

void registerColliderComponents() {
    ComponentRegistry::add("CircleCollider", [](GameObject& go, const nlohmann::json& p, TemplateRefs&) -> Component* {
        auto& c = go.addComponent<CircleCollider>();
        c.setRadius(readNumber(p, "radius", 0.5f));
        c.setOffset(readVec2(p, "offset", {}));
        return &c;
    });
    ComponentRegistry::add("BoxCollider", [](GameObject& go, const nlohmann::json& p, TemplateRefs&) -> Component* {
        auto& c = go.addComponent<BoxCollider>();
        c.setSize(readVec2(p, "size", {1, 1}));
        c.setOffset(readVec2(p, "offset", {}));
        return &c;
    });
}

}  // namespace engine
