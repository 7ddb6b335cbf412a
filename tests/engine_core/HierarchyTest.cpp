/*
 * Checks how game objects form a tree: lookup by path and name, transforms composed through
 * parents, reparenting, sibling order, layers, cloning and component searches. Tests that need a
 * live scene build their own Engine and hang objects under its active scene, while others use bare
 * GameObjects or a detached tree. References returned by createObject and createChild are compared
 * by address, so a lookup has to return the very object that was made and not an equal one.
 */
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Absolute tolerance. The smallest non-zero value compared with it is 5 * 2 / 1280 = 0.0078125,
// still far larger, so a wrong scale cannot slip through.
constexpr float kEps = 1e-4f;

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
    EXPECT_NEAR(a.z, b.z, kEps);
}

TEST(Hierarchy, FindByPathChildAndDeep) {
    Engine e;
    auto& root = e.scenes().activeScene().createObject("Canvas");
    auto& panel = root.createChild("Panel");
    auto& ok = panel.createChild("okBtn");
    panel.createChild("okBtn");  // a second of the same name: first wins
    EXPECT_EQ(root.find("Panel/okBtn"), &ok);
    // Empty segments are skipped, so leading, doubled and trailing slashes change nothing, yet a
    // wholly empty path finds nothing.
    EXPECT_EQ(root.find("/Panel//okBtn/"), &ok);
    EXPECT_EQ(root.find("Panel/missing"), nullptr);
    EXPECT_EQ(root.find(""), nullptr);
    // findChild looks at direct children only; okBtn is a grandchild, which takes findDeep or a
    // path.
    EXPECT_EQ(root.findChild("okBtn"), nullptr);
    EXPECT_EQ(root.findDeep("okBtn"), &ok);
    // A search from the scene manager starts with the root's own name, whereas root.find leaves
    // that name out.
    EXPECT_EQ(e.scenes().find("Canvas/Panel/okBtn"), &ok);
    EXPECT_EQ(e.scenes().find("Canvas"), &root);
    EXPECT_EQ(ok.path(), "Canvas/Panel/okBtn");
}

TEST(Hierarchy, WorldTransformThroughParents) {
    Engine e;
    auto& ui = e.scenes().activeScene().createObject("ui");
    ui.transform().setLocalScale(2.0f / 1280.0f);
    auto& cell = ui.createChild("cell");
    cell.transform().setLocalPosition(0, 130, 5);
    // The parent's scale applies to the child's offset: 130 * 2 / 1280 = 0.203125 and 5 * 2 / 1280
    // = 0.0078125.
    expectNear(cell.transform().position(), {0, 130 * 2.0f / 1280.0f, 5 * 2.0f / 1280.0f});

    ui.transform().setLocalRotation(90);
    ui.transform().setLocalScale(1);
    ui.transform().setLocalPosition(10, 0);
    // Turning by 90 degrees takes the offset (0, 130) to (-130, 0), and the parent's x of 10 is
    // then added, giving -120.
    expectNear(cell.transform().position(), {10 - 130, 0, 5});  // cache refreshed after the parent moved
    EXPECT_NEAR(cell.transform().rotation(), 90, kEps);

    // Setting a world position under a rotated, shifted parent has to go back through the parent's
    // inverse to find the local value.
    cell.transform().setPosition({1, 2, 3});
    expectNear(cell.transform().position(), {1, 2, 3});
    expectNear(cell.transform().inverseTransformPoint(cell.transform().transformPoint({4, 5, 6})), {4, 5, 6});
}

TEST(Hierarchy, SetParentKeepsWorldOrLocalAndRefusesCycles) {
    Engine e;
    auto& s = e.scenes().activeScene();
    auto& a = s.createObject("a");
    a.transform().setLocalPosition(100, 0);
    a.transform().setLocalScale(2);
    auto& b = s.createObject("b");
    b.transform().setLocalPosition(10, 10);

    // With true the world pose is kept, so the local one is recomputed: x becomes (10 - 100) / 2 =
    // -45, y becomes 10 / 2 = 5, and the scale 0.5 cancels the parent's 2.
    ASSERT_TRUE(b.setParent(&a, true));
    expectNear(b.transform().position(), {10, 10, 0});
    expectNear(b.transform().lossyScale(), {1, 1, 1});
    EXPECT_EQ(s.roots().size(), 1u);

    // Without the second argument the local values stay and the world pose jumps, here from (10,
    // 10) to (-45, 5).
    ASSERT_TRUE(b.setParent(nullptr));  // back to a root, local values kept
    expectNear(b.transform().position(), b.transform().localPosition());
    EXPECT_EQ(s.roots().size(), 2u);

    auto& c = a.createChild("c");
    // c is a child of a, so accepting this would close a loop. A refused call returns false and
    // leaves the existing links alone.
    EXPECT_FALSE(a.setParent(&c));
    EXPECT_FALSE(a.setParent(&a));
    EXPECT_EQ(c.parent(), &a);

    auto loose = GameObject::create("loose");
    EXPECT_FALSE(loose->setParent(&a));  // a detached root is not ours to move
}

TEST(Hierarchy, SiblingOrder) {
    Engine e;
    auto& p = e.scenes().activeScene().createObject("p");
    auto& x = p.createChild("x");
    auto& y = p.createChild("y");
    p.createChild("z");
    // The order goes from x, y, z to y, x, z here, and to y, z, x after the next move.
    y.setAsFirstSibling();
    EXPECT_EQ(p.child(0), &y);
    x.setAsLastSibling();
    EXPECT_EQ(p.child(2), &x);
    EXPECT_EQ(x.siblingIndex(), 2);
}

TEST(Hierarchy, LayersByName) {
    GameObject o;
    EXPECT_TRUE(Layers::add("BELT", 9));
    // The string_view argument selects lookup by name; the plain integer further down selects the
    // layer by number.
    EXPECT_TRUE(o.setLayer(std::string_view("BELT")));
    EXPECT_EQ(o.layer(), 9);
    EXPECT_FALSE(o.setLayer(std::string_view("NoSuchLayer")));
    EXPECT_EQ(o.layer(), 9);
    o.setLayer(99);  // out of range: unchanged
    EXPECT_EQ(o.layer(), 9);
    EXPECT_EQ(Layers::index("UI"), 5);
    EXPECT_FALSE(Layers::add("", 3));
    // 32 is refused as an index, just as an empty name is refused whatever its index.
    EXPECT_FALSE(Layers::add("X", 32));
}

struct Linker : Cloneable<Linker> {
    GameObject* target = nullptr;
    Linker* peer = nullptr;
    int value = 0;
    // Runs on the copied component, whose pointers still hold the original's values. fix swaps a
    // pointer whose object was cloned along and leaves others as they are; value needs no entry
    // here because plain data is simply copied.
    void remap(const CloneMap& map) override {
        map.fix(target);
        map.fix(peer);
    }
};

TEST(Hierarchy, CloneCopiesTreeAndRemapsInnerReferences) {
    Engine e;
    auto& outside = e.scenes().activeScene().createObject("outside");
    auto tmpl = GameObject::create("Reel");
    tmpl->setTag("reel");
    auto& cell = tmpl->createChild("cell");
    cell.transform().setLocalPosition(0, 130);
    cell.setActive(false);
    auto& l1 = tmpl->addComponent<Linker>();
    auto& l2 = cell.addComponent<Linker>();
    l1.target = &cell;
    l1.peer = &l2;
    l1.value = 7;
    // Points out of the cloned tree, which sets the case apart from l1, whose target and peer both
    // lie inside it.
    l2.target = &outside;

    auto copy = tmpl->clone();
    GameObject* copyCell = copy->findChild("cell");
    ASSERT_NE(copyCell, nullptr);
    EXPECT_EQ(copy->tag(), "reel");
    EXPECT_FALSE(copyCell->activeSelf());
    EXPECT_NEAR(copyCell->transform().localPosition().y, 130, kEps);
    auto* c1 = copy->getComponent<Linker>();
    auto* c2 = copyCell->getComponent<Linker>();
    ASSERT_TRUE(c1 && c2);
    EXPECT_EQ(c1->value, 7);
    EXPECT_EQ(c1->target, copyCell);  // inside the tree: remapped
    EXPECT_EQ(c1->peer, c2);
    EXPECT_EQ(c2->target, &outside);  // outside: unchanged
}

TEST(Hierarchy, GetComponentsIncludingInterfacesAndChildren) {
    struct Tagged {
        virtual ~Tagged() = default;
    };
    // Tagged does not derive from Component, so finding A through it shows that the search works
    // for plain interfaces as well.
    struct A : Component, Tagged {};
    struct B : Component {};
    GameObject root;
    root.addComponent<B>();
    auto& hidden = root.createChild("hidden");
    hidden.addComponent<A>();
    hidden.setActive(false);
    auto& shown = root.createChild("shown");
    auto& a = shown.addComponent<A>();
    EXPECT_EQ(root.getComponent<A>(), nullptr);
    EXPECT_EQ(root.getComponentInChildren<A>(), &a);
    // The inactive child's A is left out by default and counted only when true is passed.
    EXPECT_EQ(root.getComponentsInChildren<A>().size(), 1u);
    EXPECT_EQ(root.getComponentsInChildren<A>(true).size(), 2u);
    // The Tagged part of A need not share A's address, so the expected pointer is converted before
    // the comparison.
    EXPECT_EQ(shown.getComponent<Tagged>(), static_cast<Tagged*>(&a));
    // shown has no B of its own; the search climbs to root to find one.
    EXPECT_NE(shown.getComponentInParent<B>(), nullptr);
}

} // namespace
