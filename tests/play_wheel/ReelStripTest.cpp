// Reel cells and hit effects built from the shipped "Reel" and "HitAction" templates play the
// frames of their strips on the injected clock, and fall back to the plain states when a
// strip is missing or unreadable. The strips here are small hand-made descriptions whose
// frame count tells which picture they belong to.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "play/GameScene.h"
#include "play/HitAction.h"
#include "play/Reel.h"
#include "play/wheel/WheelComponents.h"
#include "WheelFixture.h"

namespace {

constexpr float kDt = 1.f / 60;

// "ReelSpriteN": 6 + N frames; rest frame 0, win k steps frames 1..k+1 over 0.5 s, looping.
std::string reelStrip(int n) {
    std::string s = "{\"frameWidth\":130,\"frameHeight\":130,\"frames\":" + std::to_string(6 + n) +
                    ",\"loop\":true,\"states\":{\"Ani0\":{\"from\":0,\"to\":0,\"duration\":0.1}";
    for (int k = 1; k <= 4; ++k)
        s += ",\"Ani" + std::to_string(k) + "\":{\"from\":1,\"to\":" + std::to_string(k + 1) + ",\"duration\":0.5}";
    return s + "}}";
}

// "HitActionSpriteK": 4 + K frames played once over 0.4 s.
std::string hitStrip(int k) {
    return "{\"frameWidth\":256,\"frameHeight\":256,\"frames\":" + std::to_string(4 + k) +
           ",\"states\":{\"HitAction\":{\"from\":0,\"to\":" + std::to_string(3 + k) + ",\"loop\":false,\"duration\":0.4}}}";
}

std::string readTemplate(const char* name) {
    std::ifstream in(std::string(BRINEWICK_SOURCE_DIR "/content/templates/") + name + ".json");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

engine::Sprite* spriteOf(engine::Animator* a) { return a ? a->gameObject().getComponent<engine::Sprite>() : nullptr; }

float scaleOf(engine::Animator* a) { return a->gameObject().transform().localScale().x; }

// The play scene's factories keep a reference to the resources they were registered with.
engine::Resources& packaged() {
    static engine::Resources res{BRINEWICK_SOURCE_DIR "/content/resources"};
    return res;
}

struct ReelStrips : ::testing::Test {
    engine::Resources& res = packaged();
    engine::Engine eng;
    std::map<std::string, std::string> strips;  // name -> description text
    std::map<std::string, int> lookups;         // name -> times the source was asked

    void SetUp() override {
        eng.addSystem(std::make_unique<engine::UiSystem>(std::make_unique<engine::NullRenderBackend>(), &res));
        engine::registerUiComponents();
        GameScene::registerComponents(res);  // "HitAction", "HitItem"
        registerWheelComponents([this](std::string_view name) -> std::optional<std::string> {
            ++lookups[std::string(name)];
            auto it = strips.find(std::string(name));
            if (it == strips.end()) return std::nullopt;
            return it->second;
        });
        for (int n = 0; n < 15; ++n) strips["ReelSprite" + std::to_string(n)] = reelStrip(n);
        for (int k = 0; k < 8; ++k) strips["HitActionSprite" + std::to_string(k)] = hitStrip(k);
    }

    engine::GameObject& build(const char* name) {
        engine::TemplateBuild b = engine::TemplateLoader::buildFromText(readTemplate(name));
        EXPECT_TRUE(b.root) << name;
        for (const auto& e : b.errors) ADD_FAILURE() << name << ": " << e;
        return eng.scenes().activeScene().addRoot(std::move(b.root));
    }
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) eng.runFrame(kDt);
    }
};

TEST_F(ReelStrips, CellShowsTheStripOfItsPictureAndWinsStepItsFrames) {
    engine::GameObject& cellObj = build("Reel");
    Reel* cell = cellObj.getComponent<Reel>();
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->reelObject.size(), 15u);
    run(kDt);

    // Every picture carries its own strip: its frame count is 6 + N.
    for (int n = 0; n < 15; ++n) {
        cell->showPicture(n);
        engine::Animator* a = cell->shownAnimator();
        ASSERT_NE(a, nullptr) << n;
        ASSERT_NE(spriteOf(a), nullptr) << n;
        EXPECT_EQ(spriteOf(a)->image, "ReelSprite" + std::to_string(n));
        EXPECT_EQ(spriteOf(a)->frameCount, 6 + n);
        EXPECT_EQ(a->currentState(), "Ani0") << n;
    }

    // A run of 3 on picture 9 steps frames 1..4 (0.125 s each) and loops; "Ani0" rests.
    cell->showPicture(9);
    engine::Animator* a = cell->shownAnimator();
    a->rebind();
    a->play("Ani3");
    engine::Sprite* s = spriteOf(a);
    std::vector<int> seen;
    for (int i = 0; i < 36; ++i) {  // 0.6 s
        if (seen.empty() || seen.back() != s->frame) seen.push_back(s->frame);
        eng.runFrame(kDt);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 1}));
    EXPECT_FLOAT_EQ(scaleOf(a), 1.f);  // frames only, no pulse
    a->play("Ani0");
    run(0.2f);
    EXPECT_EQ(s->frame, 0);
    EXPECT_FALSE(a->isPlaying());  // the rest frame does not tick

    // Switching the picture switches the strip: picture 2's animator, still at rest.
    cell->showPicture(2);
    EXPECT_EQ(spriteOf(cell->shownAnimator())->image, "ReelSprite2");
    EXPECT_EQ(spriteOf(cell->shownAnimator())->frame, 0);
}

TEST_F(ReelStrips, StripsAreParsedOnceForEveryCell) {
    engine::GameObject& proto = build("Reel");
    engine::GameObject& parent = eng.scenes().activeScene().addRoot(engine::GameObject::create("Parent"));
    for (int i = 0; i < 24; ++i) engine::GameObject::instantiate(proto, parent);
    build("Reel");
    for (int n = 0; n < 15; ++n) EXPECT_EQ(lookups["ReelSprite" + std::to_string(n)], 1) << n;
    // Copies keep the strip states.
    Reel* copy = parent.children().back()->getComponent<Reel>();
    copy->showPicture(4);
    EXPECT_EQ(spriteOf(copy->shownAnimator())->frameCount, 10);
    ASSERT_NE(copy->shownAnimator()->findState("Ani4"), nullptr);
}

TEST_F(ReelStrips, HitEffectStepsItsFramesAndHidesAtTheEnd) {
    engine::GameObject& root = build("HitAction");
    root.setActive(true);
    run(kDt);
    ASSERT_EQ(HitAction::instance, root.getComponent<HitAction>());
    ASSERT_EQ(HitAction::instance->hitAnimator.size(), 8u);

    for (int k : {0, 3, 7}) {
        engine::Animator* a = HitAction::instance->hitAnimator[static_cast<std::size_t>(k)];
        ASSERT_NE(a, nullptr);
        engine::Sprite* s = spriteOf(a);
        EXPECT_EQ(s->image, "HitActionSprite" + std::to_string(k));
        EXPECT_FALSE(a->gameObject().activeSelf());
        // What the scoring does to start effect k.
        a->gameObject().setActive(true);
        a->rebind();
        a->play("HitAction");
        EXPECT_EQ(s->frameCount, 4 + k);
        int last = -1, steps = 0;
        for (int i = 0; i < 60 && a->gameObject().activeSelf(); ++i) {
            if (s->frame != last) ++steps, last = s->frame;
            eng.runFrame(kDt);
        }
        EXPECT_EQ(steps, 4 + k) << k;  // every frame of the strip once
        EXPECT_FALSE(a->gameObject().activeSelf()) << k;
        EXPECT_EQ(a->currentState(), "New State");
        EXPECT_EQ(s->frame, 0);
    }
}

// A missing or unreadable strip leaves the cell pulsing and the hit effect on its plain
// animation, which still hides it at its end.
TEST_F(ReelStrips, MissingOrBrokenStripFallsBackToThePlainStates) {
    for (const char* text : {"", "{\"frames\":0}", "not json"}) {
        SCOPED_TRACE(std::string("strip text: \"") + text + "\"");
        if (*text) strips["ReelSprite5"] = strips["HitActionSprite2"] = text;
        else strips.erase("ReelSprite5"), strips.erase("HitActionSprite2");
        engine::GameObject& cellObj = build("Reel");
        run(kDt);
        Reel* cell = cellObj.getComponent<Reel>();
        cell->showPicture(5);
        engine::Animator* a = cell->shownAnimator();
        ASSERT_NE(a, nullptr);
        for (const char* st : {"Ani0", "Ani1", "Ani2", "Ani3", "Ani4"}) EXPECT_NE(a->findState(st), nullptr) << st;
        a->play("Ani4");
        run(0.3f);
        EXPECT_GT(scaleOf(a), 1.1f);
        a->play("Ani0");
        run(0.2f);
        EXPECT_FLOAT_EQ(scaleOf(a), 1.f);
        // The neighbour picture still has its strip.
        cell->showPicture(6);
        EXPECT_EQ(spriteOf(cell->shownAnimator())->frameCount, 12);

        engine::GameObject& root = build("HitAction");
        run(kDt);
        engine::Animator* hit = HitAction::instance->hitAnimator[2];
        hit->gameObject().setActive(true);
        hit->rebind();
        hit->play("HitAction");
        run(2.f);
        EXPECT_FALSE(hit->gameObject().activeSelf());
        cellObj.destroy();
        root.destroy();
        run(kDt);
    }
}

// The wheel's own presentation on strip-driven cells: the winning cells step their frames
// while the row sound plays, and both the end of the presentation and a reconnection's
// clearing put them back on their rest frame.
struct StripWheel : WheelFixture {
    WheelStrips::Source stripSource() override {
        return [](std::string_view name) -> std::optional<std::string> {
            if (name.rfind("ReelSprite", 0) != 0) return std::nullopt;
            return reelStrip(std::stoi(std::string(name.substr(10))));
        };
    }

    void winOnCentreRow() {
        UserMenuData::spinCount = 1000;
        frames(1);
        ASSERT_EQ(nextRequest().type, GameMessages::WHEEL_SPIN);
        answer(spinShowing(7, 1234, {0, 1, 0}));
        ASSERT_TRUE(runUntil([&] { return wheel->sFinishCnt == 4; }));
    }
    engine::Sprite* centreSprite(int reel) {
        return spriteOf(wheel->cell(reel, wheel->wheelResult.reel[static_cast<std::size_t>(reel)])->shownAnimator());
    }
};

TEST_F(StripWheel, WinningCellsStepTheirFramesUntilThePresentationEnds) {
    winOnCentreRow();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cellState(i, wheel->wheelResult.reel[static_cast<std::size_t>(i)]), "Ani4");
        EXPECT_EQ(centreSprite(i)->image, "ReelSprite7");
        EXPECT_EQ(centreSprite(i)->frameCount, 13);
    }
    std::vector<int> seen;
    for (int f = 0; f < 27; ++f) {  // 0.45 s of the 1 s row sound: frames 1..5, 0.1 s each
        if (seen.empty() || seen.back() != centreSprite(0)->frame) seen.push_back(centreSprite(0)->frame);
        frames(1);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(runUntil([&] { return shown("W_UPChoiceMssBox"); }, 2));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(centreSprite(i)->frame, 0) << i;
}

TEST_F(StripWheel, ClearingAPresentationRestsItsCells) {
    winOnCentreRow();
    EXPECT_EQ(cellState(2, wheel->wheelResult.reel[2]), "Ani4");
    wheel->clearScore();
    frames(1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cellState(i, wheel->wheelResult.reel[static_cast<std::size_t>(i)]), "Ani0") << i;
        EXPECT_EQ(centreSprite(i)->frame, 0) << i;
    }
    EXPECT_TRUE(wheel->wheelAni.empty());
}

}  // namespace
