/*
 * Mirrors each registered collider as a Box2D body with one sensor fixture, and uses Box2D for
 * overlap detection and queries only. A step copies object poses into the bodies, runs the
 * simulation, which merely queues the new pairs, and then delivers those pairs to the game
 * objects. Ray casts sync the poses as well, then look for colliders around the origin and along
 * the ray. Fixtures carry a raw Collider pointer, so a collider has to be removed from the world
 * before it is destroyed.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

namespace engine {
namespace {

// Box2D works best with shapes of about a metre and keeps a skin of 0.01 around polygons:
// world units here are small (the screen is 2 units tall), so bodies live at 100x scale.
constexpr float kScale = 100.0f;

b2Vec2 toBox(Vec2 v) { return {v.x * kScale, v.y * kScale}; }
Vec2 fromBox(b2Vec2 v) { return {v.x / kScale, v.y / kScale}; }

Collider* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

}  // namespace

struct PhysicsWorld::Impl : b2ContactListener, b2ContactFilter {
    struct Entry {
        b2Body* body = nullptr;
        // A new collider counts from 0, so this start value makes the first follow() build the
        // fixture.
        unsigned revision = ~0u;
        Vec2 scale{0, 0};
        // The pose last given to the body (NaN: none yet). Bodies never move by themselves
        // (no velocity, no gravity), so a collider that stays put costs no broad-phase work.
        Vec2 position{std::numeric_limits<float>::quiet_NaN(), 0};
        float angle = 0;
    };

    b2World world{b2Vec2(0, 0)};
    std::unordered_map<Collider*, Entry> entries;
    std::vector<std::pair<Collider*, Collider*>> entered;
    std::array<unsigned, Layers::kCount> triggers;  // per layer: the layers it triggers with

    static int layerOf(b2Fixture* f) {
        // A layer out of range counts as 0, so the result can index the trigger table directly.
        const int l = colliderOf(f)->gameObject().layer();
        return l >= 0 && l < Layers::kCount ? l : 0;
    }

    Impl() {
        triggers.fill(~0u);
        world.SetAllowSleeping(false);  // sleeping bodies stop reporting contacts
        world.SetContactListener(this);
        world.SetContactFilter(this);
    }

    void BeginContact(b2Contact* contact) override {
        // Box2D's world is locked during this callback and bodies cannot be created or destroyed,
        // so the pair is only noted here and step() tells the objects later.
        entered.emplace_back(colliderOf(contact->GetFixtureA()), colliderOf(contact->GetFixtureB()));
    }

    // Colliders of one object never trigger each other, nor those of ignored layer pairs.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        if (&colliderOf(a)->gameObject() == &colliderOf(b)->gameObject()) return false;
        // Testing one direction is enough, because ignoreLayerCollision changes the rows of both
        // layers.
        return (triggers[static_cast<std::size_t>(layerOf(a))] & Layers::mask(layerOf(b))) != 0;
    }

    void rebuildFixture(Collider& c, Entry& e, Vec2 scale) {
        // A body has at most one fixture, so the head of the list is the whole shape. Destroying
        // it ends its contacts too, so an overlap that still holds begins anew with the next
        // fixture.
        if (b2Fixture* old = e.body->GetFixtureList())
            e.body->DestroyFixture(old);
        // The offset is scaled here but not rotated: it is in the body's local frame, and the
        // body's angle turns it.
        Vec2 center{c.offset().x * scale.x, c.offset().y * scale.y};
        b2FixtureDef def;
        def.isSensor = true;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
        b2CircleShape circle;
        b2PolygonShape box;
        if (c.shape() == Collider::Shape::Circle) {
            // A circle stays a circle under uneven scale, so the larger axis wins: radius 0.5 at
            // scale (2, -3) gives 1.5, which is 150 in Box2D units.
            float r = static_cast<CircleCollider&>(c).radius() * std::max(std::fabs(scale.x), std::fabs(scale.y));
            circle.m_radius = std::max(r * kScale, b2_linearSlop);
            circle.m_p = toBox(center);
            def.shape = &circle;
        } else {
            Vec2 size = static_cast<BoxCollider&>(c).size();
            // SetAsBox takes half extents: a width of 1 at scale 2 gives 100. The lower bound
            // keeps a zero size from making a degenerate polygon.
            float hx = std::max(std::fabs(size.x * scale.x) * 0.5f * kScale, b2_linearSlop);
            float hy = std::max(std::fabs(size.y * scale.y) * 0.5f * kScale, b2_linearSlop);
            box.SetAsBox(hx, hy, toBox(center), 0.0f);
            def.shape = &box;
        }
        e.body->CreateFixture(&def);
        e.revision = c.revision();
        e.scale = scale;
    }

    // Moves the body to its object's world pose and refreshes the shape when size changed.
    void follow(Collider& c, Entry& e) {
        const Transform& t = c.gameObject().transform();
        Vec3 s = t.lossyScale();
        Vec2 scale{s.x, s.y};
        bool rebuilt = false;
        if (e.revision != c.revision() || !(scale == e.scale)) {
            rebuildFixture(c, e, scale);
            rebuilt = true;
        }
        const Vec2 position = t.position().xy();
        // Object rotation is in degrees and Box2D wants radians, so 90 becomes about 1.571.
        const float angle = t.rotation() * static_cast<float>(M_PI / 180.0);
        if (!rebuilt && position == e.position && angle == e.angle) return;
        e.body->SetTransform(toBox(position), angle);
        e.body->SetLinearVelocity(b2Vec2(0, 0));
        e.body->SetAngularVelocity(0);
        e.position = position;
        e.angle = angle;
    }

    void syncAll() {
        for (auto& [collider, entry] : entries)
            follow(*collider, entry);
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() {
    // Colliders may outlive the world; clearing their pointer keeps a later onDisable from calling
    // into it.
    for (auto& [collider, entry] : impl_->entries)
        collider->forgetWorld();
}

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    if (PhysicsWorld* world = engine.findSystem<PhysicsWorld>())
        return *world;
    return static_cast<PhysicsWorld&>(engine.addSystem(std::make_unique<PhysicsWorld>()));
}

void PhysicsWorld::add(Collider& collider) {
    // A second body for the same collider would have no entry, and remove() could never destroy
    // it.
    if (impl_->entries.count(&collider))
        return;
    b2BodyDef def;
    def.type = b2_dynamicBody;  // contacts need a dynamic body; gravity is zero
    def.allowSleep = false;
    def.gravityScale = 0;
    Impl::Entry entry;
    entry.body = impl_->world.CreateBody(&def);
    // Runs before the entry is copied into the map, so the stored copy already holds the revision,
    // scale and pose just applied.
    impl_->follow(collider, entry);
    impl_->entries.emplace(&collider, entry);
}

void PhysicsWorld::remove(Collider& collider) {
    auto it = impl_->entries.find(&collider);
    if (it == impl_->entries.end())
        return;
    impl_->world.DestroyBody(it->second.body);
    impl_->entries.erase(it);
    // Only pairs still queued are dropped here. Those step() has already taken are covered by its
    // own registration checks.
    std::erase_if(impl_->entered, [&](const auto& p) { return p.first == &collider || p.second == &collider; });
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) return;
    auto set = [&](int from, int to) {
        unsigned& m = impl_->triggers[static_cast<std::size_t>(from)];
        m = ignore ? (m & ~Layers::mask(to)) : (m | Layers::mask(to));
    };
    set(a, b);
    set(b, a);
}

size_t PhysicsWorld::colliderCount() const { return impl_->entries.size(); }

void PhysicsWorld::step(float dt) {
    impl_->syncAll();
    // One iteration of each kind will do, as sensors give the solver nothing to push apart.
    impl_->world.Step(dt, 1, 1);
    std::vector<std::pair<Collider*, Collider*>> pairs;
    // Taken out of the member first, because a handler can reach remove(), which edits that list
    // while the loop below runs.
    pairs.swap(impl_->entered);
    // Looks up the address without following it, so it can be asked about a collider that has
    // already been destroyed.
    auto registered = [&](Collider* c) { return impl_->entries.count(c) != 0; };
    // Handlers may disable or destroy colliders: check both ends before every delivery.
    for (auto [a, b] : pairs) {
        if (!registered(a) || !registered(b))
            continue;
        a->gameObject().sendTriggerEnter(b->gameObject());
        // The first handler may have removed either collider, so what held before that call has to
        // be checked again.
        if (!registered(a) || !registered(b))
            continue;
        b->gameObject().sendTriggerEnter(a->gameObject());
    }
}

namespace {

struct RayCollector : b2RayCastCallback {
    unsigned mask;
    bool nearestOnly;
    std::vector<std::pair<float, RaycastHit>> hits;  // by fraction

    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        Collider* c = colliderOf(f);
        if (!(Layers::mask(c->gameObject().layer()) & mask))
            return -1;  // not on a wanted layer: ignore and go on
        RaycastHit hit;
        hit.collider = c;
        hit.gameObject = &c->gameObject();
        hit.point = fromBox(point);
        hit.normal = {normal.x, normal.y};
        if (nearestOnly) {
            // Fixtures come far to near: keep the latest and clip the ray there.
            hits.assign(1, {fraction, hit});
            return fraction;
        }
        hits.emplace_back(fraction, hit);
        // Keeps the ray at full length so the remaining fixtures are reported too; cast() puts
        // them in order.
        return 1;
    }
};

struct PointCollector : b2QueryCallback {
    b2Vec2 point;
    unsigned mask;
    std::vector<Collider*> inside;

    bool ReportFixture(b2Fixture* f) override {
        Collider* c = colliderOf(f);
        // The query matches bounding boxes only, so TestPoint checks the real shape: a point in
        // the corner of a circle's box is rejected here.
        if ((Layers::mask(c->gameObject().layer()) & mask) && f->TestPoint(point))
            inside.push_back(c);
        return true;
    }
};

}  // namespace

std::vector<RaycastHit> PhysicsWorld::cast(Vec2 origin, Vec2 direction, float distance, unsigned layerMask,
                                           bool nearestOnly) {
    std::vector<RaycastHit> out;
    float len = direction.length();
    // The negated comparisons also catch NaN, for which every comparison is false.
    if (!(len > 0) || !(distance > 0) || !std::isfinite(len) || !std::isfinite(distance))
        return out;
    // Objects may have moved since the last step: queries see where they are now.
    impl_->syncAll();

    // Colliders that contain the origin are hit at distance 0.
    PointCollector points;
    points.point = toBox(origin);
    points.mask = layerMask;
    b2AABB box;
    // The query needs an area, so the origin is widened by a tiny margin on each side.
    box.lowerBound = points.point - b2Vec2(b2_linearSlop, b2_linearSlop);
    box.upperBound = points.point + b2Vec2(b2_linearSlop, b2_linearSlop);
    impl_->world.QueryAABB(&points, box);
    for (Collider* c : points.inside) {
        out.push_back({c, &c->gameObject(), origin, {0, 0}, 0.0f});
        // Nothing can be nearer than distance 0, so the ray itself is not needed.
        if (nearestOnly)
            return out;
    }

    // Dividing by the length normalises the direction: (3, 4) with distance 10 has length 5, so
    // the end lies (6, 8) from the origin.
    Vec2 end = origin + direction * (distance / len);
    RayCollector rays;
    rays.mask = layerMask;
    rays.nearestOnly = nearestOnly;
    impl_->world.RayCast(&rays, toBox(origin), toBox(end));
    std::stable_sort(rays.hits.begin(), rays.hits.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& entry : rays.hits) {
        RaycastHit& hit = entry.second;
        // A collider already listed for containing the origin keeps that entry at distance 0.
        if (std::any_of(out.begin(), out.end(), [&](const RaycastHit& h) { return h.collider == hit.collider; }))
            continue;
        // The fraction has no unit, so the 100x scale drops out: 0.25 of a distance of 8 is 2
        // world units.
        hit.distance = entry.first * distance;
        out.push_back(hit);
    }
    return out;
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec2 origin, Vec2 direction, float distance, unsigned layerMask) {
    auto hits = cast(origin, direction, distance, layerMask, true);
    if (hits.empty())
        return std::nullopt;
    return hits.front();
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec2 origin, Vec2 direction, float distance, unsigned layerMask) {
    return cast(origin, direction, distance, layerMask, false);
}

}  // namespace engine
