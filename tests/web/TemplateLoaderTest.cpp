/*
 * Checks that JSON templates become object trees, that faulty pieces are reported while the rest
 * is still built, and that resource lookup stays inside its root folder. Component types come from
 * factories in a global registry, which the fixture fills before a test and empties after it.
 * References between objects need a second pass: a factory defers its lookups, and they run once
 * the whole tree exists.
 */
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace engine;
using nlohmann::json;

namespace {

struct TestLabel : Component {
    std::string text;
};
// Both pointers are found in the second pass and stay null when the path leads nowhere.
struct TestButton : Component {
    GameObject* target = nullptr;
    TestLabel* label = nullptr;
};

class TemplateLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::add("TestLabel", [](GameObject& go, const json& p, TemplateRefs&) {
            // Read before the component is added: at() throws when "text" is missing, and then no
            // half-made label stays on the object.
            std::string text = p.at("text").get<std::string>();
            auto& l = go.addComponent<TestLabel>();
            l.text = text;
            return &l;
        });
        ComponentRegistry::add("TestButton", [](GameObject& go, const json& p, TemplateRefs& refs) {
            auto& b = go.addComponent<TestButton>();
            // The paths are copied into the closure, so it does not depend on the JSON later. The
            // component is held by reference and has to stay where it is until the second pass.
            refs.defer([&b, t = p.value("target", ""), l = p.value("label", "")](const TemplateRefs& r) {
                b.target = r.object(t);
                b.label = r.component<TestLabel>(l);
            });
            return &b;
        });
    }
    // The registry outlives the test, so entries left behind would be visible to the next one.
    void TearDown() override {
        ComponentRegistry::remove("TestLabel");
        ComponentRegistry::remove("TestButton");
    }
};

TEST_F(TemplateLoaderTest, BuildsTreeTransformsAndResolvesReferences) {
    // Covers both ways to write a layer, by name ("UI" becomes 5) and by number (8), and a
    // position of two numbers, whose third defaults to 0.
    const char* text = R"({
      "name": "MessageBox", "tag": "Popup", "layer": "UI",
      "position": [1, 2, 3], "rotation": 45, "scale": [2, 2, 1],
      "components": [{"type": "TestButton", "target": "@panel/okBtn", "label": "@panel/title"}],
      "children": [
        {"name": "panel", "active": false, "position": [0, -10],
         "children": [
           {"name": "title", "components": [{"type": "TestLabel", "text": "Hello"}]},
           {"name": "okBtn", "layer": 8, "components": [{"type": "TestButton", "target": "@", "label": "@missing/one"}]}
         ]}
      ]})";
    TemplateBuild b = TemplateLoader::buildFromText(text);
    ASSERT_TRUE(b.root);
    GameObject& root = *b.root;
    EXPECT_EQ(root.name(), "MessageBox");
    EXPECT_EQ(root.tag(), "Popup");
    EXPECT_EQ(root.layer(), 5);
    EXPECT_EQ(root.transform().localPosition(), (Vec3{1, 2, 3}));
    EXPECT_FLOAT_EQ(root.transform().localRotation(), 45);
    EXPECT_EQ(root.transform().localScale(), (Vec3{2, 2, 1}));
    GameObject* panel = root.find("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(panel->transform().localPosition(), (Vec3{0, -10, 0}));
    // The path leads through the inactive panel: being inactive does not hide an object from
    // find().
    GameObject* ok = root.find("panel/okBtn");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->layer(), 8);

    auto* rootBtn = root.getComponent<TestButton>();
    ASSERT_NE(rootBtn, nullptr);
    EXPECT_EQ(rootBtn->target, ok);  // defined after its user: only the second pass can find it
    ASSERT_NE(rootBtn->label, nullptr);
    EXPECT_EQ(rootBtn->label->text, "Hello");
    auto* okBtn = ok->getComponent<TestButton>();
    // "@" with no path after it means the root of the template.
    EXPECT_EQ(okBtn->target, &root);
    EXPECT_EQ(okBtn->label, nullptr);
    // The one broken reference is reported and leaves its pointer null, without undoing the target
    // resolved for the same button.
    ASSERT_EQ(b.errors.size(), 1u);
    EXPECT_NE(b.errors[0].find("missing/one"), std::string::npos);
}

TEST_F(TemplateLoaderTest, BadComponentsAreSkippedAndTheRestBuilds) {
    // The return type is spelled out because a body that only throws would be deduced as void.
    ComponentRegistry::add("Thrower", [](GameObject&, const json&, TemplateRefs&) -> Component* {
        throw std::runtime_error("bad props");
    });
    // Nearly each piece is wrong in its own way: an unknown layer, a position that is text,
    // unknown or missing component types, a bare number among the components, and children that
    // are not objects or not a list.
    json doc = {{"name", "Root"},
                {"layer", "NoSuchLayer"},
                {"position", "up"},
                {"components",
                 {{{"type", "NoSuchWidget"}}, {{"type", "Thrower"}}, {{"nottype", 1}}, 5, {{"type", "TestLabel"}},
                  {{"type", "TestLabel"}, {"text", "kept"}}}},
                {"children", {{{"name", "a"}}, "junk", {{"name", "b"}, {"children", 7}}}}};
    ComponentRegistry::add("HalfDone", [](GameObject& go, const json& p, TemplateRefs&) -> Component* {
        go.addComponent<TestLabel>().text = "half";
        // at() throws here, after the label has already been added, which leaves the object with a
        // component from a failed factory.
        return p.at("missing").is_null() ? nullptr : &go.addComponent<TestButton>();
    });
    // Appended last, so its label comes after "kept" in the order checked below.
    doc["components"].push_back({{"type", "HalfDone"}});
    TemplateBuild b = TemplateLoader::build(doc);
    // Removed before the first ASSERT, since a failing one leaves the test early and would keep
    // these factories registered.
    ComponentRegistry::remove("Thrower");
    ComponentRegistry::remove("HalfDone");
    ASSERT_TRUE(b.root);
    auto labels = b.root->getComponents<TestLabel>();
    // "kept" and "half". The label without a text threw before it was added, so it is not among
    // them.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->text, "kept");
    EXPECT_TRUE(labels[0]->enabled());
    EXPECT_EQ(labels[1]->text, "half");
    EXPECT_FALSE(labels[1]->enabled());  // left by a factory that then threw
    // "junk" is dropped, while "b" stays even though its own "children" is a number.
    EXPECT_EQ(b.root->childCount(), 2u);
    EXPECT_NE(b.root->find("b"), nullptr);
    // Tells whether at least one error contains the text, so the exact wording of messages is left
    // open.
    auto mentions = [&](const std::string& s) {
        for (auto& e : b.errors)
            if (e.find(s) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(mentions("NoSuchWidget"));
    EXPECT_TRUE(mentions("Thrower"));
    EXPECT_TRUE(mentions("NoSuchLayer"));
    EXPECT_TRUE(mentions("position"));
    // widget, thrower, no type, non-object, label without text, half-done, layer, position, junk child, children
    EXPECT_EQ(b.errors.size(), 10u);
}

TEST_F(TemplateLoaderTest, HostileDocumentsDoNotCrash) {
    // Broken JSON, valid JSON that is not an object, and empty text all end in a build without a
    // root.
    EXPECT_FALSE(TemplateLoader::buildFromText("{not json").root);
    EXPECT_FALSE(TemplateLoader::buildFromText("[1,2]").root);
    EXPECT_FALSE(TemplateLoader::buildFromText("").root);
    std::string deep;
    // Opens and closes 500 levels, so the text is valid JSON and parsing is not what fails. The
    // build must return a root and report an error instead of running out of stack.
    for (int i = 0; i < 500; ++i) deep += R"({"name":"n","children":[)";
    deep += "{}";
    for (int i = 0; i < 500; ++i) deep += "]}";
    TemplateBuild b = TemplateLoader::buildFromText(deep);
    ASSERT_TRUE(b.root);
    EXPECT_FALSE(b.errors.empty());
}

TEST(Resources, FindsByExtensionOrderAndStaysInsideItsRoot) {
    namespace fs = std::filesystem;
    // The process id keeps parallel runs out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("bw_res_" + std::to_string(::getpid()));
    fs::create_directories(root / "Popup");
    fs::create_directories(root / "Sound");
    { std::ofstream(root / "Popup/MessageBox.json") << R"({"name":"MessageBox"})"; }
    { std::ofstream(root / "Popup/MessageBox.txt") << "not this one"; }
    { std::ofstream(root / "Sound/btn.ogg") << "ogg"; }
    { std::ofstream(root / "key.txt") << "NAME,KEY\n"; }
    { std::ofstream(root.parent_path() / "bw_outside.txt") << "secret"; }
    Resources res(root);
    // Both a .json and a .txt file carry this name; the .json one comes first in the search order.
    EXPECT_EQ(res.path("Popup/MessageBox"), root / "Popup/MessageBox.json");
    EXPECT_EQ(res.path("Sound/btn"), root / "Sound/btn.ogg");
    EXPECT_EQ(res.loadText("key"), "NAME,KEY\n");
    EXPECT_FALSE(res.loadText("Sound/none"));
    // The file outside the root exists, so the paths leading to it fail because they are refused,
    // not because nothing is there. "./key" and "Popup//MessageBox" would even stay inside the
    // root, but only the plain spelling is accepted.
    for (const char* bad : {"../bw_outside", "/etc/hostname", "Popup/../../bw_outside", "Popup\\MessageBox", "", "./key", "Popup//MessageBox"})
        EXPECT_FALSE(res.loadText(bad)) << bad;
    TemplateBuild b = TemplateLoader::load(res, "Popup/MessageBox");
    ASSERT_TRUE(b.root);
    EXPECT_EQ(b.root->name(), "MessageBox");
    // A missing resource gives a build without a root, just like unreadable text.
    EXPECT_FALSE(TemplateLoader::load(res, "Popup/Nothing").root);
    fs::remove_all(root);
    // This file lies beside the root, so removing the root does not take it along.
    fs::remove(root.parent_path() / "bw_outside.txt");
}

} // namespace
