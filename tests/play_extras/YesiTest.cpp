/*
 * Checks the queue that plays preview creatures one after another, and how long each creature
 * lasts. The fixture puts a YesiManager and a FishManager in one scene and fills the global
 * creature list with templates, either short-lived dummies or the real creature classes with small
 * parts. A test queues types with startYesi, and the frames that follow start a copy under the
 * manager, wait for it to destroy itself and go on to the next. The fixture owns the templates
 * while the global list only points at them, so the list is emptied before they go.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ExtrasSupport.h"
#include "engine/ui/Sprite.h"
#include "play/FishManager.h"
#include "play/YesiManager.h"
#include "play/creatures/Creatures.h"

using namespace extrastest;
using SF = Global::STATE_FLAG;

namespace {

// A stand-in preview that removes itself after `life` seconds.
class ShortLived : public engine::Cloneable<ShortLived> {
public:
    float life = 1;
    // Counts down on engine time and destroys its own object, which is the only sign the queue
    // gets that the preview is over.
    void update() override {
        life -= engine().time().deltaTime();
        if (life <= 0) gameObject().destroy();
    }
};

std::unique_ptr<engine::GameObject> plain(const std::string& name) {
    auto o = engine::GameObject::create(name);
    o->addComponent<engine::Sprite>();
    return o;
}

std::unique_ptr<engine::GameObject> animated(const std::string& name, const std::string& st, float seconds,
                                             std::vector<engine::AnimatorEvent> ev = {}) {
    auto o = plain(name);
    o->addComponent<engine::Animator>().addState(state(st, seconds, std::move(ev)));
    return o;
}

struct YesiFixture : ::testing::Test {
    engine::Engine engine;
    YesiManager* ym = nullptr;
    FishManager* fm = nullptr;
    std::vector<std::unique_ptr<engine::GameObject>> templates;  // the creatures and their parts

    void SetUp() override {
        auto& scene = engine.scenes().activeScene();
        ym = &scene.createObject("Yesi").addComponent<YesiManager>();
        fm = &scene.createObject("Fish").addComponent<FishManager>();
        fm->fishObjFaps.resize(FishManager::kTemplates);  // no fish: nothing loads them here
    }
    // Runs before the fixture's members are destroyed, so the global list never holds pointers to
    // templates that are gone.
    void TearDown() override { Global::yesiItemObj.clear(); }

    // The returned pointer stays valid as the vector grows, because growth moves the unique_ptrs
    // and not the objects they own.
    engine::GameObject* keep(std::unique_ptr<engine::GameObject> o) {
        templates.push_back(std::move(o));
        return templates.back().get();
    }
    // Without a state name the parts are bare sprites; with one, each gets an animator holding
    // that single state of the given length.
    std::vector<engine::GameObject*> parts(int n, const std::string& st = "", float seconds = 0) {
        std::vector<engine::GameObject*> out;
        for (int i = 0; i < n; ++i)
            out.push_back(keep(st.empty() ? plain("part") : animated("part", st, seconds)));
        return out;
    }
    // The seven real creatures with small parts.
    void realCreatures() {
        Global::yesiItemObj.clear();
        auto plank = plain("Plankton");
        plank->addComponent<Plankton>().plankObj = parts(3);
        auto hep = plain("Hepari");
        hep->addComponent<Hepari>().hepariObject = parts(4);
        auto girl = plain("Girl");
        auto& g = girl->addComponent<Girl>();
        g.girlItemObj = parts(3);
        g.girlFrontItemObj = parts(3, "Show", 3);
        auto shark = plain("Shark");
        auto& s = shark->addComponent<Shark>();
        s.itemObj = parts(2, "Shark", 4);
        s.brokenGlassObj = keep(plain("glass"));
        auto dol = plain("Dolphin");
        auto& d = dol->addComponent<Dolphin>();
        d.itemObj = parts(2, "Dolphin", 4);
        d.brokenGlassObj = keep(plain("glass"));
        // The finish event sits at 6 s, the end of the animation, and tells the dragon that its
        // show is over.
        auto blue = animated("DragonBlue", "DragonBlue", 6, {{6, "finishDragonBlueAni"}});
        blue->addComponent<DragonBlue>();
        auto red = animated("Dragon", "Dragon", 6, {{6, "finishDragonAni"}});
        red->addComponent<Dragon>();
        for (auto* o : {plank.get(), hep.get(), girl.get(), shark.get(), dol.get(), blue.get(), red.get()}) (void)o;
        // The order matches the preview areas in the timing cases, from the plankton for
        // PREVIEW_AREA1 to the red dragon for PREVIEW_AREA7_1.
        for (auto&& o : {&plank, &hep, &girl, &shark, &dol, &blue, &red}) Global::yesiItemObj.push_back(keep(std::move(*o)));
    }
};

}  // namespace

TEST_F(YesiFixture, QueueRunsOneAtATimeInOrderAndDropsUnknownTypes) {
    Global::yesiItemObj.clear();
    for (int i = 0; i < 7; ++i) {
        auto o = plain(YesiManager::yesiName[i]);
        o->addComponent<ShortLived>().life = 1;
        Global::yesiItemObj.push_back(keep(std::move(o)));
    }
    // Neither 5 nor 13 is a known type, so both are dropped when they are asked for and the list
    // holds just the two valid requests.
    ym->startYesi(5);
    ym->startYesi(13);
    ym->startYesi(SF::PREVIEW_AREA4);
    ym->startYesi(SF::PREVIEW_AREA1);
    EXPECT_EQ(ym->yesiTypeList.size(), 2u);
    engine.runFrame(1.f / 60);
    ASSERT_EQ(ym->gameObject().childCount(), 1u);
    EXPECT_EQ(ym->gameObject().child(0)->name(), "Shark");
    // The second waits until the first has destroyed itself, then starts the frame after.
    bool sawGap = false;
    // The predicate also watches for a frame with no child, which shows that the first creature
    // was gone before the second appeared.
    runUntil(engine, [&] {
        if (ym->gameObject().childCount() == 0) sawGap = true;
        return ym->gameObject().childCount() == 1 && ym->gameObject().child(0)->name() == "Plankton";
    }, 3);
    EXPECT_TRUE(sawGap);
    EXPECT_TRUE(ym->yesiTypeList.empty());
}

TEST_F(YesiFixture, EveryCreatureEndsAndFreesTheQueue) {
    realCreatures();
    // Counting starts after one frame has already run, so the fixed timelines get a lower bound
    // 0.1 s short: 17 + 4 + 3 = 24 s is checked from 23.9 s.
    struct Case {
        SF type;
        float minEnd, maxEnd;  // seconds until the creature is gone
        bool chasesFish;
    } cases[] = {
        {SF::PREVIEW_AREA1, 80, 86, false},   // 10 + 50 s of spawning + the last 20..25 s swim
        {SF::PREVIEW_AREA2, 55, 57, false},   // bursts at 10 and ~20 s, then 35 s swims
        {SF::PREVIEW_AREA3, 52, 55, false},   // 15 + 4 + 25 + 0.5 + three 3 s shows
        {SF::PREVIEW_AREA4, 23.9f, 24.5f, true},  // 17 + 4 s show + 3 s
        {SF::PREVIEW_AREA5, 29.9f, 30.5f, true},  // 23 + 4 + 3
        {SF::PREVIEW_AREA6, 16.9f, 17.5f, true},  // 11 + 6 s animation
        {SF::PREVIEW_AREA7_1, 16.9f, 17.5f, true},
    };
    // All creatures run through one manager, so one that failed to free the queue would also stop
    // those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ym->startYesi(c.type);
        engine.runFrame(1.f / 60);
        ASSERT_TRUE(ym->isRunning());
        bool fled = false;
        const float t = runUntil(engine, [&] {
            // Remembers that the fish were sent away at some moment, since the flag is false again
            // by the time the creature ends.
            fled = fled || fm->fishOut;
            return !ym->isRunning();
        }, 120, 1.f / 30);
        EXPECT_GE(t, c.minEnd);
        EXPECT_LE(t, c.maxEnd);
        EXPECT_EQ(fled, c.chasesFish);
        EXPECT_FALSE(fm->fishOut);  // they return at the end
    }
}

TEST(GirlFront, OrderTable) {
    // The inputs run from 0 to 99 and the rows show all six orders. The pairs 14 and 15, and 59
    // and 60, pin two of the edges between ranges.
    struct Case {
        int a;
        std::array<int, 3> order;
    } cases[] = {{0, {0, 2, 1}}, {14, {0, 2, 1}}, {15, {2, 0, 1}}, {44, {1, 0, 2}},
                 {59, {2, 1, 0}}, {60, {0, 1, 2}}, {75, {1, 2, 0}}, {99, {1, 2, 0}}};
    for (const auto& c : cases) EXPECT_EQ(Girl::frontOrder(c.a), c.order) << c.a;
}
