/*
 * Checks how a JSON strip description becomes Animator states that step a Sprite through its
 * frames. The parse tests call the parser directly, while the fixture registers the components and
 * an in-memory strip source, builds objects from template text and advances the engine by fixed
 * frame times. Its strips map supplies the descriptions, and a Counter component on the built
 * object records which events fired. Registration must come before any build, because templates
 * name components by type. The last test replaces the map with real files below a temporary
 * folder.
 */
#include "engine/anim/SpriteAnimation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiComponents.h"

using namespace engine;

namespace {

// Two states in an order that is not alphabetical, so file order can be told apart.
const char* kFishStrip = R"({"frameWidth":10,"frameHeight":10,"frames":16,"fps":8,"loop":true,
  "states":{"Swim":{"from":0,"to":7,"loop":true,"duration":1.0},
            "Turn":{"from":8,"to":15,"loop":false,"duration":0.5}}})";
// "from" and "to" are both inclusive, so these states have two frames each. They give no loop or
// duration, which leaves those to the parser's defaults, and "Idle" comes second so that choosing
// it as the default cannot be a matter of file order.
const char* kIdleStrip = R"({"frames":4,"fps":4,"states":{"Zeta":{"from":0,"to":1},"Idle":{"from":2,"to":3}}})";
const char* kNoStates = R"({"frames":5,"fps":10,"loop":true})";

// Counts handler calls by name, so a test can tell an event that fired once from one that fired
// twice or not at all.
struct Counter : Component {
    std::map<std::string, int> calls;
    void awake() override {
        // `n` is captured by value because the loop variable changes on each pass; the string
        // literals it points to live for the whole program.
        for (const char* n : {"endTurnAni", "midSwim", "early"}) registerHandler(n, [this, n] { ++calls[n]; });
    }
};

struct SpriteAnimationTest : ::testing::Test {
    Engine e;
    // "BadSprite" is found by the source but refused by the parser, whereas a name absent from
    // this map is not found at all. The two take different error paths.
    std::map<std::string, std::string> strips{{"FishSprite", kFishStrip}, {"IdleSprite", kIdleStrip},
                                              {"PlainSprite", kNoStates}, {"BadSprite", R"({"frames":0})"}};

    void SetUp() override {
        registerUiComponents();
        ComponentRegistry::add("Counter", [](GameObject& go, const nlohmann::json&, TemplateRefs&) {
            return static_cast<Component*>(&go.addComponent<Counter>());
        });
        // The lookup reads this fixture's map when a template asks for a strip, and returns
        // nullopt for an unknown name.
        SpriteAnimation::registerComponent([this](std::string_view n) -> std::optional<std::string> {
            auto it = strips.find(std::string(n));
            if (it == strips.end()) return std::nullopt;
            return it->second;
        });
    }

    // Builds `animator` (an Animator entry) on an object with a Sprite and a Counter.
    GameObject& build(const std::string& animator, std::vector<std::string>* errors = nullptr) {
        // The Animator entry stands before the Sprite, so the animator has to cope with a Sprite
        // that comes later in the component list.
        TemplateBuild b = TemplateLoader::buildFromText(
            R"({"name":"Fish","components":[{"type":"Counter"},)" + animator +
            R"(,{"type":"Sprite","image":"FishSprite","size":[2,1.5]}]})");
        // A caller that expects errors passes a vector and checks it; otherwise an error fails the
        // test here. The streamed front() is evaluated only on failure, so it is not called on an
        // empty list.
        if (errors) *errors = b.errors;
        else EXPECT_TRUE(b.errors.empty()) << b.errors.front();
        // The scene takes ownership of the object, and the returned reference is valid as long as
        // the scene keeps it.
        return e.scenes().activeScene().addRoot(std::move(b.root));
    }
    void frames(int n, double dt = 0.05) {
        for (int i = 0; i < n; ++i) e.runFrame(dt);
    }
};

TEST(SpriteAnimationParse, MalformedDescriptionsAreRefused) {
    // Covers text that is not JSON, a root that is not an object, a frame count that is zero,
    // absent or a string, ranges outside the strip and fields of the wrong type. With 8 frames the
    // last valid index is 7, so "to":8 is already too far.
    const char* bad[] = {
        "not json",
        "[1,2]",
        R"({"frames":0})",
        R"({"fps":8})",
        R"({"frames":"8"})",
        R"({"frames":8,"states":{"A":{"from":0,"to":8}}})",
        R"({"frames":8,"states":{"A":{"from":5,"to":4}}})",
        R"({"frames":8,"states":{"A":{"from":-1,"to":4}}})",
        R"({"frames":8,"states":{"A":{"duration":"long"}}})",
        R"({"frames":8,"states":{"A":{"loop":1}}})",
        R"({"frames":8,"states":[1]})",
    };
    // The JSON library's own exceptions derive from std::exception and not from
    // std::runtime_error, so letting one escape from parse() would fail here.
    for (const char* text : bad) EXPECT_THROW(SpriteAnimation::parse(text), std::runtime_error) << text;
}

TEST(SpriteAnimationParse, StatesKeepFileOrderAndDefaults) {
    StripAnimation s = SpriteAnimation::parse(kIdleStrip);
    ASSERT_EQ(s.states.size(), 2u);
    EXPECT_EQ(s.states[0].name, "Zeta");
    EXPECT_FLOAT_EQ(s.states[0].duration, 0.5f);  // 2 frames at 4 fps
    EXPECT_FALSE(s.states[0].loop);
    // No states: one state over the whole strip, looping as the strip says.
    StripAnimation plain = SpriteAnimation::parse(kNoStates);
    ASSERT_EQ(plain.states.size(), 1u);
    EXPECT_EQ(plain.states[0].name, "Play");
    EXPECT_TRUE(plain.states[0].loop);
    // The last key holds a frame index, not a count: 5 frames end at index 4.
    EXPECT_EQ(plain.states[0].tracks[0].keys.back().value, 4);
}

TEST_F(SpriteAnimationTest, DrivesTheSpriteFramesAndFiresEvents) {
    GameObject& fish = build(R"({"type":"Animator","strip":"FishSprite",
        "events":[{"state":"Turn","time":"end","handler":"endTurnAni"},
                  {"state":"Swim","time":0.5,"handler":"midSwim"}]})");
    auto* sprite = fish.getComponent<Sprite>();
    auto* anim = fish.getComponent<Animator>();
    auto* counter = fish.getComponent<Counter>();
    ASSERT_TRUE(sprite && anim && counter);
    EXPECT_EQ(sprite->frameCount, 16);  // from the strip
    // The strip has no "Idle" state, so the first one in the file is the default.
    EXPECT_EQ(anim->currentState(), "Swim");

    // Each frame lasts 1 / 8 = 0.125 s, and 0.3 / 0.125 = 2.4 rounds down to 2.
    frames(6);  // 0.3 s of an 8-frame, 1 s loop: frame 2
    EXPECT_EQ(sprite->frame, 2);
    // 1.3 s wraps to 0.3 s, hence frame 2 again. The event at 0.5 s has been passed once; its next
    // turn would be at 1.5 s.
    frames(20);  // 1.3 s: second pass, the mid event fired once per pass
    EXPECT_EQ(counter->calls["midSwim"], 1);
    EXPECT_EQ(sprite->frame, 2);

    // The explicit time starts the state from its beginning. Its 8 frames share 0.5 s, or 0.0625 s
    // each, so after 0.05 s the first one, strip frame 8, is still showing.
    anim->play("Turn", 0.f);
    frames(1);
    EXPECT_EQ(sprite->frame, 8);
    frames(12);  // past the 0.5 s end: holds the last frame, end event once
    EXPECT_EQ(sprite->frame, 15);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(counter->calls["endTurnAni"], 1);
}

// A template entry with a known name changes just the fields it gives, and one with a new name
// adds a state. "Zeta" keeps its range 0 to 1 from the strip while its loop, duration and events
// are replaced.
TEST_F(SpriteAnimationTest, TemplateOverridesStatesDefaultAndTarget) {
    GameObject& fish = build(R"({"type":"Animator","strip":"IdleSprite",
        "states":{"Zeta":{"loop":true,"duration":2,"events":[{"time":5,"handler":"early"}]},
                  "Extra":{"from":1,"to":3,"duration":0.3,"next":"Zeta"}}})");
    auto* anim = fish.getComponent<Animator>();
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->currentState(), "Idle");  // "Idle" is the rest pose when there is one
    const AnimatorState* zeta = anim->findState("Zeta");
    ASSERT_TRUE(zeta);
    EXPECT_TRUE(zeta->loop);
    EXPECT_FLOAT_EQ(zeta->duration, 2.f);
    // Two frames over 2 s put the second key at 1 s; with the strip's own 0.5 s it would be at
    // 0.25 s.
    EXPECT_FLOAT_EQ(zeta->tracks[0].keys[1].time, 1.f);  // frames re-spread over the new duration
    ASSERT_EQ(zeta->events.size(), 1u);
    EXPECT_FLOAT_EQ(zeta->events[0].time, 2.f);  // past the end: at the end
    const AnimatorState* extra = anim->findState("Extra");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->next, "Zeta");
    EXPECT_EQ(extra->tracks[0].keys.front().value, 1);

    // Explicit default, and frames drawn by a child's Sprite.
    TemplateBuild b = TemplateLoader::buildFromText(R"({"name":"Root","components":[
        {"type":"Animator","strip":"FishSprite","default":"Turn","target":"Body","speed":2}],
        "children":[{"name":"Body","components":[{"type":"Sprite"}]}]})");
    ASSERT_TRUE(b.errors.empty()) << b.errors.front();
    GameObject& root = e.scenes().activeScene().addRoot(std::move(b.root));
    auto* body = root.find("Body")->getComponent<Sprite>();
    // The child's Sprite names no image of its own, so the count of 16 can only have come from the
    // strip through the animator's target.
    EXPECT_EQ(body->frameCount, 16);
    EXPECT_EQ(root.getComponent<Animator>()->currentState(), "Turn");
    // The state's own clock reads 0.1 * 2 = 0.2 s, and 0.2 / 0.0625 = 3.2 rounds down to 3 frames
    // after frame 8.
    frames(2);  // 0.1 s at speed 2 of 8 frames over 0.5 s: frame 8 + 3
    EXPECT_EQ(body->frame, 11);
}

TEST_F(SpriteAnimationTest, BadEntriesAreReportedAndAddNoAnimator) {
    // The entries name a strip, default state, event state or child that does not exist, leave out
    // an event's handler, or step outside the strip. "to":16 is one past the last index of 16
    // frames, so an override's range is checked like the strip's own.
    const char* bad[] = {
        R"({"type":"Animator","strip":"MissingSprite"})",
        R"({"type":"Animator","strip":"BadSprite"})",
        R"({"type":"Animator","strip":"FishSprite","default":"Fly"})",
        R"({"type":"Animator","strip":"FishSprite","events":[{"state":"Fly","time":0,"handler":"x"}]})",
        R"({"type":"Animator","strip":"FishSprite","events":[{"state":"Swim","time":0}]})",
        R"({"type":"Animator","strip":"FishSprite","states":{"Swim":{"to":16}}})",
        R"({"type":"Animator","strip":"FishSprite","target":"NoSuchChild"})",
    };
    for (const char* entry : bad) {
        std::vector<std::string> errors;
        // Passing the vector keeps build() from failing the test on the very errors that are
        // wanted here.
        GameObject& o = build(entry, &errors);
        EXPECT_FALSE(errors.empty()) << entry;
        // Only the missing target is found after the animator exists.
        if (std::string(entry).find("NoSuchChild") == std::string::npos) {
            EXPECT_EQ(o.getComponent<Animator>(), nullptr) << entry;
        }
        EXPECT_NE(o.getComponent<Sprite>(), nullptr);  // the rest of the object still builds
    }
}

TEST(SpriteAnimationSource, PackagedStripsResolveByResourcePath) {
    // The folder name is fixed, so leftovers of an earlier interrupted run are removed before the
    // tree is created.
    const auto root = std::filesystem::temp_directory_path() / "bw_sprite_anim_res";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Texture/Game");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is looked up. The source adds ".anim.json" to the resource path.
    std::ofstream(root / "Texture/Game/Pin.anim.json") << kFishStrip;
    Resources res(root);
    auto source = SpriteAnimation::resourceSource(res);
    EXPECT_TRUE(source("Texture/Game/Pin").has_value());
    EXPECT_FALSE(source("Texture/Game/Nope").has_value());
    // This path leads back to the file that was just found, so the refusal comes from the ".." in
    // it and not from a missing file.
    EXPECT_FALSE(source("../bw_sprite_anim_res/Texture/Game/Pin").has_value());
    // With null for its first two arguments, findStrip() must report nothing found.
    EXPECT_FALSE(SpriteAnimation::findStrip(nullptr, nullptr, "Texture/Game/Pin").has_value());
    std::filesystem::remove_all(root);
}

}  // namespace
