/*
 * Runs a whole Engine frame by frame and checks which objects are told about overlaps, and what
 * ray casts find. Tests place objects by writing their transforms, run frames so that physics
 * notices, then read the names each object's log collected. Entries are events, not states: one is
 * logged when an overlap starts, and another needs the objects to part for a step first. Ray casts
 * differ in that they see moved transforms without a step in between. Distances are picked against
 * the collider sizes, so changing a radius or position can quietly turn an overlap into a miss.
 */
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

using namespace engine;

namespace {

// Records the objects this one started to overlap.
class TriggerLog : public Component {
public:
    std::vector<std::string> entered;
    // Optional hook, run after the name is recorded, that lets a test change the scene while
    // triggers are being delivered.
    std::function<void(GameObject&)> onEnter;
    void onTriggerEnter(GameObject& other) override {
        entered.push_back(other.name());
        if (onEnter)
            onEnter(other);
    }
};

// Owns a separate Engine for each test, so objects and contacts do not carry over from one test to
// another.
struct World {
    Engine engine;
    Scene& scene() { return engine.scenes().activeScene(); }
    // Runs n frames of 0.02 s each. Moves made between calls are picked up by the next frame.
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            engine.runFrame(0.02);
    }
    // The log goes on before the caller adds a collider, so no entry can be missed. The reference
    // belongs to the scene and dies with the object.
    GameObject& object(const char* name, Vec2 at) {
        GameObject& go = scene().createObject(name);
        go.transform().setPosition({at.x, at.y, 0});
        go.addComponent<TriggerLog>();
        return go;
    }
};

// The pointer is not checked, so go must carry a TriggerLog, as those made by World::object do.
TriggerLog& log(GameObject& go) { return *go.getComponent<TriggerLog>(); }

}  // namespace

TEST(Physics, EnterReachesBothObjectsOncePerEntryForEveryShapePair) {
    enum { Circle, Box };
    for (int shapeA : {Circle, Box})
        for (int shapeB : {Circle, Box}) {
            // A new world for each of the four combinations keeps earlier entries out of the
            // counts below.
            World w;
            GameObject& a = w.object("a", {0, 0});
            GameObject& b = w.object("b", {1, 0});
            // Both shapes reach 0.05 from the centre along x, so one set of positions suits each
            // pair: they overlap when the centres are less than 0.10 apart, as at 0.08 and 0.02,
            // but not at 0.5.
            auto addShape = [](GameObject& go, int shape) {
                if (shape == Circle)
                    go.addComponent<CircleCollider>(0.05f);
                else
                    go.addComponent<BoxCollider>(Vec2{0.1f, 0.1f});
            };
            addShape(a, shapeA);
            addShape(b, shapeB);
            // The four combinations share the same assertions, so the trace tells which one
            // failed.
            SCOPED_TRACE(testing::Message() << "shapes " << shapeA << "," << shapeB);

            w.steps(3);
            EXPECT_TRUE(log(a).entered.empty());
            b.transform().setPosition({0.08f, 0, 0});  // overlapping now
            w.steps(1);
            EXPECT_EQ(log(a).entered, std::vector<std::string>{"b"});
            EXPECT_EQ(log(b).entered, std::vector<std::string>{"a"});
            w.steps(10);  // staying inside is not a new entry
            EXPECT_EQ(log(a).entered.size(), 1u);
            // The objects must part for a step before they meet again; going straight from 0.08 to
            // 0.02 would just continue the old overlap.
            b.transform().setPosition({0.5f, 0, 0});
            w.steps(2);
            b.transform().setPosition({0.02f, 0, 0});
            w.steps(2);
            EXPECT_EQ(log(a).entered.size(), 2u);
            EXPECT_EQ(log(b).entered.size(), 2u);
        }
}

TEST(Physics, ShapesFollowOffsetScaleAndRotationOfTheObject) {
    World w;
    GameObject& bar = w.object("bar", {0, 0});
    bar.addComponent<BoxCollider>(Vec2{1.0f, 0.02f});  // a thin horizontal bar
    GameObject& probe = w.object("probe", {0, 0.3f});
    probe.addComponent<CircleCollider>(0.02f);
    w.steps(2);
    EXPECT_TRUE(log(probe).entered.empty());
    // Lying flat, the bar stays close to y = 0 while the probe's lower edge is at 0.3 - 0.02 =
    // 0.28. Turned upright, it reaches 0.5 up and covers the probe.
    bar.transform().setRotation(90);  // now vertical: reaches the probe
    w.steps(1);
    EXPECT_EQ(log(probe).entered.size(), 1u);

    GameObject& far = w.object("far", {0.6f, -0.6f});
    auto& c = far.addComponent<CircleCollider>(0.01f);
    c.setOffset({-6.0f, 6.0f});  // offset in local units: scaled by 0.1 it lands on (0, 0)
    // No step runs between adding the collider and this line, so only the scaled position is
    // tested: x is 0.6 - 6.0 * 0.1 = 0 and y is -0.6 + 6.0 * 0.1 = 0, the middle of the bar.
    far.transform().setLocalScale(0.1f);
    w.steps(1);
    EXPECT_EQ(log(far).entered, std::vector<std::string>{"bar"});
}

TEST(Physics, HandlersMayDisableOrDestroyCollidersDuringDelivery) {
    World w;
    // All three overlap from the start: the centres are 0.05, 0.05 and 0.10 apart, and two radii
    // add up to 0.2. Three pairs could give six calls, of which just the first may arrive.
    GameObject& a = w.object("a", {0, 0});
    a.addComponent<CircleCollider>(0.1f);
    GameObject& b = w.object("b", {0.05f, 0});
    b.addComponent<CircleCollider>(0.1f);
    GameObject& c = w.object("c", {-0.05f, 0});
    c.addComponent<CircleCollider>(0.1f);
    // Whoever hears first switches the others off: they must hear nothing afterwards.
    bool fired = false;
    int heard = 0;  // counted here: c is freed by the end of the frame
    auto stopOthers = [&](GameObject&) {
        // Counted before the guard, so a call that wrongly arrives later still shows up in heard.
        ++heard;
        if (fired)
            return;
        fired = true;
        b.setActive(false);
        c.destroy();
        // c is still reachable after destroy() because it is freed later in the frame. Disabling
        // its collider as well covers a third way of dropping out during delivery.
        c.getComponent<Collider>()->setEnabled(false);
    };
    log(a).onEnter = stopOthers;
    log(b).onEnter = stopOthers;
    log(c).onEnter = stopOthers;
    w.steps(2);
    EXPECT_TRUE(fired);
    EXPECT_EQ(heard, 1);
    // The result is the same whoever heard first: b is inactive and c is gone, which leaves the
    // collider of a.
    EXPECT_EQ(PhysicsWorld::of(w.engine).colliderCount(), 1u);

    // Two colliders on one object never trigger each other.
    GameObject& d = w.object("d", {3, 3});
    d.addComponent<CircleCollider>(0.1f);
    d.addComponent<BoxCollider>(Vec2{0.1f, 0.1f});
    w.steps(2);
    EXPECT_TRUE(log(d).entered.empty());
}

TEST(Physics, RayCastsFilterByLayerAndReportNearestFirst) {
    World w;
    const int belt = 8, pin = 9;
    auto place = [&](const char* name, float x, int layer) -> GameObject& {
        GameObject& go = w.object(name, {x, 0});
        go.setLayer(layer);
        go.addComponent<CircleCollider>(0.02f);
        return go;
    };
    place("pinNear", 0.10f, pin);
    place("beltMid", 0.20f, belt);
    place("pinFar", 0.30f, pin);
    place("beltFar", 0.40f, belt);
    place("ghost", 0.05f, 2);  // "Ignore Raycast": skipped unless asked for
    w.steps(1);

    // The mask makes the ray pass through pinNear, which lies closer at 0.10.
    auto hit = PhysicsWorld::of(w.engine).raycast({0, 0}, {1, 0}, 1.0f, Layers::mask(belt));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject->name(), "beltMid");
    // Distance is measured to the surface, not the centre: 0.20 - 0.02 = 0.18.
    EXPECT_NEAR(hit->distance, 0.18f, 1e-3);
    EXPECT_NEAR(hit->point.x, 0.18f, 1e-3);

    auto names = [](const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (auto& h : hits)
            out.push_back(h.gameObject->name());
        return out;
    };
    PhysicsWorld& world = PhysicsWorld::of(w.engine);
    EXPECT_EQ(names(world.raycastAll({0, 0}, {1, 0}, 1.0f, Layers::mask(pin))),
              (std::vector<std::string>{"pinNear", "pinFar"}));
    // With no mask given, ghost is left out although it is the nearest at 0.05; the next check
    // finds it by asking for all layers.
    EXPECT_EQ(names(world.raycastAll({0, 0}, {2, 0}, 1.0f)),
              (std::vector<std::string>{"pinNear", "beltMid", "pinFar", "beltFar"}));
    EXPECT_EQ(world.raycast({0, 0}, {1, 0}, 1.0f, PhysicsWorld::kAllLayers)->gameObject->name(), "ghost");
    // From the far end, pointing back: still nearest first.
    EXPECT_EQ(world.raycast({1, 0}, {-1, 0}, 1.0f, Layers::mask(pin))->gameObject->name(), "pinFar");
    // Too short, wrong layer, no direction.
    EXPECT_FALSE(world.raycast({0, 0}, {1, 0}, 0.15f, Layers::mask(belt)));
    EXPECT_FALSE(world.raycast({0, 0}, {1, 0}, 1.0f, Layers::mask(3)));
    // A zero vector gives the ray nowhere to go, so the answer has to be no hit.
    EXPECT_FALSE(world.raycast({0, 0}, {0, 0}, 1.0f));
    // A ray that starts inside a collider hits it at distance 0.
    auto inside = world.raycast({0.2f, 0.005f}, {0, 1}, 0.15f, Layers::mask(belt));
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->gameObject->name(), "beltMid");
    // The start is 0.005 from the centre of beltMid, well within its radius of 0.02.
    EXPECT_EQ(inside->distance, 0.0f);
    // Objects moved since the last step are seen where they are now.
    w.scene().find("beltMid")->transform().setPosition({5, 5, 0});
    // No step runs after the move, so the query itself must bring the shapes up to date; a stale
    // beltMid at 0.20 would be hit before beltFar.
    EXPECT_EQ(world.raycast({0, 0}, {1, 0}, 1.0f, Layers::mask(belt))->gameObject->name(), "beltFar");
}

TEST(Physics, TemplateFactoriesBuildCollidersAndRejectBadProperties) {
    // Has to come before the lookups below, which find factories by component name.
    registerColliderComponents();
    World w;
    GameObject& go = w.scene().createObject("fromTemplate");
    TemplateRefs refs(&go);
    const ComponentFactory* circle = ComponentRegistry::find("CircleCollider");
    const ComponentFactory* box = ComponentRegistry::find("BoxCollider");
    ASSERT_TRUE(circle && box);
    // The cast checks that the factory built the right kind of collider; it gives null for another
    // type, which the next line catches.
    auto* c = dynamic_cast<CircleCollider*>((*circle)(go, nlohmann::json::parse(R"({"radius":0.25,"offset":[1,2]})"), refs));
    ASSERT_TRUE(c);
    EXPECT_FLOAT_EQ(c->radius(), 0.25f);
    EXPECT_EQ(c->offset(), (Vec2{1, 2}));
    auto* b = dynamic_cast<BoxCollider*>((*box)(go, nlohmann::json::parse(R"({"size":[3,4]})"), refs));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size(), (Vec2{3, 4}));
    // A radius that is not a number, an offset with one coordinate missing and an offset that is
    // no array must each throw, not fall back to a default.
    for (const char* bad : {R"({"radius":"big"})", R"({"offset":[1]})", R"({"offset":"x"})"})
        EXPECT_THROW((*circle)(go, nlohmann::json::parse(bad), refs), std::exception) << bad;
}

TEST(Physics, IgnoredLayerPairsNeverTriggerWhileStillCollidersKeepTriggering) {
    World w;
    ASSERT_TRUE(Layers::add("PhysTestA", 20));
    ASSERT_TRUE(Layers::add("PhysTestB", 21));
    // The pair is layer 20 with itself, so its members ignore each other but still meet other
    // layers.
    PhysicsWorld::of(w.engine).ignoreLayerCollision(20, 20);
    GameObject& still = w.object("still", {0, 0});  // never moves: its body is left alone
    still.addComponent<CircleCollider>(0.05f);
    GameObject& a1 = w.object("a1", {1, 0});
    GameObject& a2 = w.object("a2", {-1, 0});
    GameObject& b = w.object("b", {0, 1});
    for (GameObject* go : {&a1, &a2, &b}) go->addComponent<CircleCollider>(0.05f);
    // Layers are set after the colliders were added, so an existing collider has to follow its
    // object's change of layer.
    a1.setLayer(20);
    a2.setLayer(20);
    b.setLayer(21);
    w.steps(5);

    // Two movers of the ignored layer cross each other on the still one.
    a1.transform().setPosition({0.02f, 0, 0});
    a2.transform().setPosition({-0.02f, 0, 0});
    w.steps(2);
    auto stillSaw = log(still).entered;
    // Both entries come from the same move, and their order is not part of what is tested.
    std::sort(stillSaw.begin(), stillSaw.end());
    EXPECT_EQ(stillSaw, (std::vector<std::string>{"a1", "a2"}));
    // a1 and a2 are 0.04 apart, under the 0.10 at which they touch, so only the ignored pair keeps
    // them out of each other's logs.
    EXPECT_EQ(log(a1).entered, std::vector<std::string>{"still"});
    EXPECT_EQ(log(a2).entered, std::vector<std::string>{"still"});
    // Another layer still meets the ignored one.
    b.transform().setPosition({0, 0.03f, 0});
    w.steps(1);
    // b is 0.03 from still and about 0.036 from a1 and a2, so it enters all three at once.
    EXPECT_EQ(log(b).entered.size(), 3u);
    EXPECT_EQ(log(a1).entered.back(), "b");

    // Asked again, the pair triggers once more for contacts that start from then on.
    PhysicsWorld::of(w.engine).ignoreLayerCollision(20, 20, false);
    // a2 has to leave first, because only a contact that starts after the change triggers. It
    // comes back 0.01 from a1, which makes it the newest entry there.
    a2.transform().setPosition({-1, 0, 0});
    w.steps(2);
    a2.transform().setPosition({0.01f, 0, 0});
    w.steps(1);
    EXPECT_EQ(log(a1).entered.back(), "a2");
}
