// Every declarative layout of the game (packaged scenes and popups, remote templates) is
// built with the real loader and every factory, and checked for unknown component types,
// unresolved references and pictures or frame strips that the content build does not make.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "boot/BootScenes.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SpriteAnimation.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiComponents.h"
#include "lobby/LobbyScene.h"
#include "lobby/PopupComponents.h"
#include "play/EventManager.h"
#include "play/EventWheel.h"
#include "play/FishManager.h"
#include "play/GameScene.h"
#include "play/HitAction.h"
#include "play/Reel.h"
#include "play/RichForm.h"
#include "play/YesiManager.h"
#include "play/wheel/WheelComponents.h"
#include "services/ServiceComponents.h"

namespace fs = std::filesystem;

namespace {

// The source tree supplies the layouts as written, the content directory the pictures and frame
// strips that the build generates from art. Both paths are fixed at compile time.
const fs::path kSource = BRINEWICK_SOURCE_DIR;
const fs::path kContent = BRINEWICK_CONTENT_DIR;

// Reads in binary so the text arrives unchanged. A file that can't be opened gives an empty string
// and no error, so the caller notices it only when it uses the text.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Remote assets by name, as the catalogue serves them: "<group>/<name>.<ext>", the name
// being the file name without its last extension ("Fish01Sprite", "Fish01Sprite.anim").
const std::map<std::string, fs::path>& catalogueAssets() {
    // Built on the first call and kept for the whole run, so the directory is walked once. Without
    // a catalogue directory the map is empty, and if two groups hold the same name, the one
    // visited last stays.
    static const std::map<std::string, fs::path> assets = [] {
        std::map<std::string, fs::path> m;
        if (fs::is_directory(kContent / "catalogue"))
            for (const auto& e : fs::recursive_directory_iterator(kContent / "catalogue"))
                if (e.is_regular_file()) m[e.path().stem().string()] = e.path();
        return m;
    }();
    return assets;
}

// Gives each test an engine, the generated resources and the registered factories. Tests either
// inspect a layout without running it, through check(), or put it in the active scene with load()
// and step the engine.
struct TemplatesTest : ::testing::Test {
    engine::Engine e;
    engine::Resources resources{kContent / "resources"};

    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so ungenerated content is
        // reported once with its cause and not as a long list of missing pictures.
        ASSERT_TRUE(fs::is_directory(kContent / "resources/Texture")) << "content not generated: build art_content";
        // Registration has to come before any template is built, because the loader creates
        // components through these factories and reports a type it doesn't know as an error.
        engine::registerUiComponents();
        engine::registerColliderComponents();
        registerPopupComponents();
        registerServiceComponents();
        registerBootComponents();
        LobbyScene::registerComponents();
        GameScene::registerComponents(resources);
        // Remote strips straight from the generated catalogue (the game reads its cache).
        engine::SpriteAnimation::registerComponent([this](std::string_view name) { return strip(name); });
    }

    // Packaged text wins over the catalogue. For "Fish01Sprite" both are asked for
    // "Fish01Sprite.anim", and when neither has it the empty optional tells the factory that there
    // is no strip.
    std::optional<std::string> strip(std::string_view name) const {
        if (auto t = resources.loadText(std::string(name) + ".anim")) return t;
        auto it = catalogueAssets().find(std::string(name) + ".anim");
        if (it == catalogueAssets().end()) return std::nullopt;
        return readFile(it->second);
    }

    // A packaged picture by resource path, or a remote one by asset name.
    bool pictureExists(const std::string& image) const {
        if (resources.exists(image)) return true;
        auto it = catalogueAssets().find(image);
        // The extension check keeps another kind of asset with the same name from passing as a
        // picture.
        return it != catalogueAssets().end() && it->second.extension() == ".png";
    }

    // "file: problem" lines for one template.
    std::vector<std::string> check(const fs::path& file) {
        std::vector<std::string> problems;
        engine::TemplateBuild b = engine::TemplateLoader::buildFromText(readFile(file));
        const std::string name = file.filename().string();
        // Without a root there is no tree to walk, so this is the only problem returned for the
        // file.
        if (!b.root) return {name + ": not a template"};
        for (const auto& err : b.errors) problems.push_back(name + ": " + err);
        // An explicit stack replaces recursion. Its raw pointers are good as long as the build
        // result, which owns the tree, is in scope.
        std::vector<engine::GameObject*> stack{b.root.get()};
        while (!stack.empty()) {
            engine::GameObject* o = stack.back();
            stack.pop_back();
            // An object may carry several sprites, and each is checked. An empty image name is
            // allowed and means that the sprite names no picture.
            for (auto* s : o->getComponents<engine::Sprite>())
                if (!s->image.empty() && !pictureExists(s->image))
                    problems.push_back(name + ": " + o->name() + " shows missing picture \"" + s->image + "\"");
            for (auto& ch : o->children()) stack.push_back(ch.get());
        }
        return problems;
    }

    engine::GameObject& load(const std::string& remoteName) {
        engine::TemplateBuild b =
            engine::TemplateLoader::buildFromText(readFile(kSource / "content/templates" / (remoteName + ".json")));
        // A fatal assertion can't be used in a function that returns a value, so a bad template is
        // recorded as a failure and the call goes on.
        EXPECT_TRUE(b.root && b.errors.empty()) << remoteName;
        // The scene takes over the tree, so the returned reference is good only until the object
        // is destroyed.
        return e.scenes().activeScene().addRoot(std::move(b.root));
    }

    void runFor(float seconds, float dt = 1.f / 30) {
        for (float t = 0; t < seconds; t += dt) e.runFrame(dt);
    }
};

TEST_F(TemplatesTest, EveryTemplateBuildsWithItsPicturesAndReferences) {
    const char* folders[] = {"content/resources/Scene", "content/resources/Popup", "content/templates"};
    std::vector<std::string> problems;
    int count = 0;
    for (const char* folder : folders) {
        ASSERT_TRUE(fs::is_directory(kSource / folder)) << folder;
        // Looks only at files directly inside the folder, so a layout in a subfolder would not be
        // checked.
        for (const auto& entry : fs::directory_iterator(kSource / folder)) {
            if (entry.path().extension() != ".json") continue;
            ++count;
            auto p = check(entry.path());
            problems.insert(problems.end(), p.begin(), p.end());
        }
    }
    // Guards against an empty pass: with no layouts found, the list of problems would be empty
    // too.
    EXPECT_GT(count, 30);
    // Joins the problems into one message, so a single run shows all of them and not just the
    // first.
    std::string all;
    for (const auto& p : problems) all += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems:" << all;
}

TEST_F(TemplatesTest, EveryPreviewCreatureRunsToItsEnd) {
    // Seconds within which each creature must end, and before which it must not: its fixed
    // timeline plus the longest random part (plankton: 10 s wait, 50 s of spawning, a last
    // swim of up to 25 s; a dragon: 11 s hidden, then its 6 s animation).
    struct Case {
        const char* name;
        float notBefore, within;
    };
    const Case creatures[] = {{"Plankton", 70, 90}, {"Hepari", 45, 70},      {"Girl", 45, 60},   {"Shark", 24, 30},
                              {"Dolphin", 30, 35},  {"DragonBlue", 16.5f, 18}, {"Dragon", 16.5f, 18}};
    for (const auto& c : creatures) {
        // The creature stands at the scene root with no manager around it, so it has to reach its
        // end by its own script and animation events.
        engine::GameObject& obj = load(c.name);
        // After the creature destroys itself the reference above dangles. The weak pointer can
        // still be asked, and it expires when the object is gone.
        std::weak_ptr<const void> alive = obj.lifetime();
        float t = 0;
        // Stops at the creature's end or at its time limit, so t serves both checks: a limit
        // reached leaves the pointer alive, and an early end leaves t below notBefore.
        for (; t < c.within && !alive.expired(); t += 1.f / 30) e.runFrame(1.f / 30);
        EXPECT_TRUE(alive.expired()) << c.name << " still running after " << c.within << " s";
        EXPECT_GE(t, c.notBefore) << c.name << " ended early";
    }
}

TEST_F(TemplatesTest, FishTurnEndsThroughItsAnimationEvent) {
    engine::GameObject& fish = load("Fish07");
    auto* anim = fish.getComponent<engine::Animator>();
    ASSERT_NE(anim, nullptr);
    // Gives the fish a few frames to start and enter its swim before the turn is forced on it.
    runFor(0.1f);
    EXPECT_EQ(anim->currentState(), "Swim");
    anim->play("Turn", 0.f);
    runFor(1.f);  // the 0.6 s turn's end event makes the fish turn and swim on
    EXPECT_EQ(anim->currentState(), "Swim");
}

// The frame track of state `name`, or nullptr.
const engine::AnimatorTrack* frameTrack(const engine::Animator& a, const char* name) {
    const engine::AnimatorState* s = a.findState(name);
    if (!s) return nullptr;
    for (const auto& t : s->tracks)
        if (t.property == "frame" && !t.keys.empty()) return &t;
    // Also reached when the state exists but has no frame track or only one without keys, so a
    // non-null result always has a first and a last key.
    return nullptr;
}

TEST_F(TemplatesTest, ReelPicturesAndHitEffectsPlayTheGeneratedStrips) {
    // The fixture's setup doesn't register the wheel factories, and the reel template needs them,
    // with the strip source, before it is loaded.
    registerWheelComponents([this](std::string_view name) { return strip(name); });

    engine::GameObject& cell = load("Reel");
    Reel* reel = cell.getComponent<Reel>();
    ASSERT_NE(reel, nullptr);
    ASSERT_EQ(reel->reelObject.size(), 15u);
    for (std::size_t n = 0; n < reel->reelObject.size(); ++n) {
        SCOPED_TRACE("picture " + std::to_string(n));
        auto* a = reel->reelObject[n]->getComponent<engine::Animator>();
        auto* sprite = reel->reelObject[n]->getComponent<engine::Sprite>();
        ASSERT_TRUE(a && sprite);
        // The position in the list is the picture number, so entry 7 has to show "ReelSprite7"; a
        // swapped pair would show the wrong symbol.
        EXPECT_EQ(sprite->image, "ReelSprite" + std::to_string(n));
        const engine::AnimatorTrack* rest = frameTrack(*a, "Ani0");
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->keys.front().value, rest->keys.back().value);  // one held frame
        // The first state is the one an animator begins in, so a new cell rests until a win is
        // played.
        EXPECT_EQ(a->states().front().name, "Ani0");                   // the default
        for (const char* win : {"Ani1", "Ani2", "Ani3", "Ani4"}) {
            const engine::AnimatorTrack* t = frameTrack(*a, win);
            ASSERT_NE(t, nullptr) << win;
            EXPECT_GT(t->keys.size(), 1u) << win;
            // Frames count from 0, so a strip of 10 frames ends at 9 and a last key of 10 would
            // point past it.
            EXPECT_LT(t->keys.back().value, static_cast<float>(sprite->frameCount)) << win;
            // A win must loop, because it plays until something else puts the cell back to rest.
            EXPECT_TRUE(a->findState(win)->loop) << win;
        }
    }

    engine::GameObject& hits = load("HitAction");
    HitAction* h = hits.getComponent<HitAction>();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->hitAnimator.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE("hit effect " + std::to_string(k));
        engine::Animator* a = h->hitAnimator[k];
        ASSERT_NE(a, nullptr);
        // Effects are picked by index, so the order of the references in the template matters as
        // much as their presence.
        EXPECT_EQ(a->gameObject().name(), "Hit" + std::to_string(k));
        const engine::AnimatorTrack* t = frameTrack(*a, "HitAction");
        ASSERT_NE(t, nullptr);
        EXPECT_GT(t->keys.size(), 1u);
        // Not null here, since the frame track found above came from this same state.
        const engine::AnimatorState* s = a->findState("HitAction");
        ASSERT_FALSE(s->events.empty());
        // The finishing handler has to be the last event, so that it comes after the others in the
        // effect.
        EXPECT_EQ(s->events.back().handler, "hitActionFinish");
        // Starting in the idle state keeps an effect from playing before it is asked for.
        EXPECT_EQ(a->states().front().name, "New State");
    }
}

struct RecordingWheel : EventWheel {
    // The list belongs to the test; the wheel only appends one word per call, which turns the
    // order of calls into something that can be compared.
    std::vector<std::string>* log;
    explicit RecordingWheel(std::vector<std::string>* l) : log(l) {}
    std::int32_t evtChgOpt() const override { return 0; }
    // Only the middle row, row 1, reports a score line; the others give 0.
    std::int32_t scoreLine(int row) const override { return row == 1; }
    void clearEvtChgInfo() override { log->push_back("clear"); }
    void wheelStartOne(int reel) override { log->push_back("spin" + std::to_string(reel)); }
    void changeWheelOriginImg() override { log->push_back("restore"); }
    void wheelEnd() override { log->push_back("end"); }
};

TEST_F(TemplatesTest, PlaySceneWiresTheBonusEventsAndFish) {
    ASSERT_TRUE(GameScene::build(e.scenes().activeScene(), resources));
    // One frame lets the components of the new scene start before their shared instances are read.
    e.runFrame(1.f / 30);
    ASSERT_NE(RichForm::instance, nullptr);
    ASSERT_NE(YesiManager::instance, nullptr);
    ASSERT_NE(FishManager::instance, nullptr);
    EventManager* em = EventManager::instance;
    ASSERT_NE(em, nullptr);

    // The references are resolved from names in the layout, so a renamed object would leave one of
    // them null and fail here.
    RichForm& rich = *RichForm::instance;
    ASSERT_TRUE(rich.richWheelForm && rich.richCoverAni && rich.richMainPanel && rich.ui2DSprite &&
                rich.cardRewardAni && rich.cardRewardSpr);
    EXPECT_EQ(rich.richWheelForm->children().size(), 15u);  // one item per reel picture
    for (const char* s : {"RewardCard", "RewardCardOpen", "RewardCardClose"}) EXPECT_TRUE(rich.cardRewardAni->findState(s)) << s;

    ASSERT_EQ(em->eventThunder.size(), 4u);
    for (auto* t : em->eventThunder) ASSERT_NE(t, nullptr);
    ASSERT_TRUE(em->eventSubMarine && em->eventBoomMarine && em->boomObject);

    // Each event object's animation drives its handlers in order: the true pictures come
    // back before the wheel's presentation resumes.
    struct Case {
        engine::GameObject* obj;
        const char* state;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {em->eventThunder[2], "Light", {"clear", "spin2"}},
        {em->eventSubMarine, "MissailMarine_Middle", {"restore", "end"}},
        {em->eventBoomMarine, "BoomMarine_Top", {"restore", "end"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        // A new wheel for each case begins with an empty list, so calls from an earlier event
        // can't count towards this one.
        em->setWheel(std::make_unique<RecordingWheel>(&log));
        // Picks the reel the event works on; the thunder case shows it again as "spin2".
        em->evtspinIdx = 2;
        c.obj->setActive(true);
        auto* a = c.obj->getComponent<engine::Animator>();
        ASSERT_NE(a, nullptr) << c.state;
        // Clears what an earlier play left in the animator, so the named state runs from its first
        // frame with all its events ahead.
        a->rebind();
        ASSERT_TRUE(a->play(c.state, 0.f));
        // Four seconds leave the animation time to fire its handlers. The exact comparison then
        // fails on a missing, extra or swapped call.
        runFor(4.f);
        EXPECT_EQ(log, c.expected) << c.state;
        // Checked after every case, so the submarine must have been hidden again after its own
        // event and must not be shown by the others.
        EXPECT_FALSE(em->eventSubMarine->activeSelf()) << c.state;
    }
}

}  // namespace
