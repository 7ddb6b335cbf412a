#include <gtest/gtest.h>

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Input.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTree.h"
#include "lobby/AlramNotice.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupComponents.h"
#include "lobby/PopupManager.h"
#include "lobby/ServerNotice.h"

using namespace engine;

namespace {

// Templates come from the source tree so the test does not depend on the content copy step.
struct Popups : ::testing::Test {
    Engine eng;
    Resources resources{std::string(BRINEWICK_SOURCE_DIR) + "/content/resources"};
    PopupManager* pm = nullptr;
    void SetUp() override {
        eng.addSystem(std::make_unique<UiSystem>(std::make_unique<NullRenderBackend>(), &resources));
        registerUiComponents();
        registerPopupComponents();
        // The loader runs when the scene loads, not here, so pm stays null until then and the
        // tests must not use it earlier.
        eng.scenes().registerScene("S", [this](Scene& s) { pm = &PopupManager::create(s, &resources); });
        eng.scenes().loadScene("S");
        frames(1);
        ASSERT_EQ(PopupManager::instance(), pm);
    }
    // Advances n * dt seconds of game time without sleeping; frames(3) is 0.05 s.
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) eng.runFrame(dt);
    }
    // Shows the box on each call instead of just looking it up, so calling it after a close
    // reopens the same component with the text it had.
    MessageBox& box() { return *pm->showPopup("MessageBox")->getComponent<MessageBox>(); }
};

TEST_F(Popups, RegistryShowHideListRemove) {
    GameObject* a = pm->showPopup("MessageBox");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pm->showPopup("MessageBox"), a);  // same object
    EXPECT_EQ(pm->showPopup("NoSuchPopup"), nullptr);
    EXPECT_EQ(pm->getPopup("NoSuchPopup"), nullptr);
    pm->showPopup("LoadingPopup");
    // The list keeps the order of showing, and the second show of MessageBox added no second
    // entry.
    EXPECT_EQ(pm->nowOpenPopup, (std::vector<std::string>{"MessageBox", "LoadingPopup"}));
    pm->hidePopup("Unknown");  // ignored
    EXPECT_TRUE(pm->escClosePopup());  // the oldest goes first
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pm->nowOpenPopup, (std::vector<std::string>{"LoadingPopup"}));
    pm->showPopup("MessageBox");  // shown again: not listed again
    EXPECT_EQ(pm->nowOpenPopup.size(), 1u);
    // The list overload also takes MessageBox, which was reopened without a new entry. With both
    // hidden, escClosePopup has nothing to close and returns false.
    pm->hidePopup(std::vector<std::string>{"LoadingPopup", "MessageBox"});
    EXPECT_FALSE(pm->escClosePopup());
    pm->removePopup("LoadingPopup");
    EXPECT_EQ(pm->getPopup("LoadingPopup"), nullptr);
    pm->removePopup("LoadingPopup");  // a caller error, logged, not a crash
}

// Two popups of one layer shown together: the newer covers the older whole (all its widgets
// draw after all of the older's), and alone again it is back on its layer.
TEST_F(Popups, ANewerPopupOfTheSameLayerCoversTheOlderWhole) {
    GameObject* older = pm->showPopup("MessageBox");
    GameObject* newer = pm->showPopup("WUPPopup");
    ASSERT_TRUE(older && newer);
    const int layer = older->getComponent<Panel>()->depth;
    ASSERT_EQ(layer, 50);  // both templates sit on this layer
    EXPECT_GT(newer->getComponent<Panel>()->depth, layer);
    const auto ownerOf = [&](const UiItem& item) {
        for (const GameObject* g = &item.widget->gameObject(); g; g = g->parent())
            if (g == older || g == newer) return g;
        return static_cast<const GameObject*>(nullptr);
    };
    bool newerSeen = false;
    for (const UiItem& item : collectUi({&pm->gameObject()})) {
        const GameObject* owner = ownerOf(item);
        if (owner == newer) newerSeen = true;
        if (owner == older) EXPECT_FALSE(newerSeen) << "a widget of the older popup draws over the newer one";
    }
    EXPECT_TRUE(newerSeen);
    pm->hidePopup(std::vector<std::string>{"MessageBox", "WUPPopup"});
    pm->showPopup("MessageBox");  // alone: back on its layer
    EXPECT_EQ(pm->getPopup("MessageBox")->getComponent<Panel>()->depth, layer);
    pm->showPopup("WUPPopup");
    pm->showPopup("MessageBox");
    EXPECT_GT(older->getComponent<Panel>()->depth, newer->getComponent<Panel>()->depth);
    EXPECT_LE(older->getComponent<Panel>()->depth, layer + PopupManager::kMostStacked);
}

TEST_F(Popups, BackKeyClosesTheOldestPopup) {
    pm->showPopup("MessageBox");
    pm->showPopup("NetworkPopup");
    // No frame runs between the press and the checks, so the key must act at once, and on one
    // popup per press.
    Input::pressBack();
    EXPECT_FALSE(pm->getPopup("MessageBox")->activeSelf());
    EXPECT_TRUE(pm->getPopup("NetworkPopup")->activeSelf());
}

TEST_F(Popups, MessageBoxLayoutsAndEvents) {
    MessageBox& m = box();
    m.initMessageBox("one", "OK", "");
    EXPECT_TRUE(m.ok2Btn->activeSelf());
    EXPECT_FALSE(m.ok1Btn->activeSelf());
    EXPECT_FALSE(m.cancelBtn->activeSelf());
    EXPECT_EQ(m.ok2BtnText->text, "OK");

    // OK handler left unused by CANCEL is gone afterwards
    int ok = 0;
    m.initMessageBox("two", "YES", "NO");
    EXPECT_TRUE(m.ok1Btn->activeSelf() && m.cancelBtn->activeSelf());
    EXPECT_FALSE(m.ok2Btn->activeSelf());
    m.onOk += [&] { ++ok; };
    m.cancelClick();
    EXPECT_FALSE(m.gameObject().activeSelf());
    MessageBox& again = box();
    EXPECT_EQ(again.mssText->text, "two");  // keeps the text until filled again
    again.ok1Click();
    EXPECT_EQ(ok, 0);

    // two callers while open: both handlers run, in order
    std::vector<int> order;
    box().initMessageBox("a", "OK", "");
    box().onOk += [&] { order.push_back(1); };
    box().initMessageBox("b", "OK", "CANCEL");
    box().onOk += [&] { order.push_back(2); };
    EXPECT_EQ(box().mssText->text, "b");
    frames(1);
    // a real tap through the template binding
    auto tapOn = [](GameObject& button) {
        Vec3 p = button.transform().position();
        float dx, dy;
        RenderBackend::worldToDesign(p.x, p.y, dx, dy);
        Input::tap(dx, dy);
    };
    tapOn(*box().ok1Btn);  // OK, the left button of the two-button layout
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(box().onOk.size() + box().onCancel.size());

    // hidden without a tap (a reconnect closes every popup): its handlers go with it
    int stale = 0, fresh = 0;
    box().initMessageBox("c", "OK", "");
    box().onOk += [&] { ++stale; };
    pm->hideAllPopup();
    box().initMessageBox("d", "OK", "");
    box().onOk += [&] { ++fresh; };
    frames(1);
    tapOn(*box().ok2Btn);
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(fresh, 1);
}

TEST_F(Popups, AlramNoticeTimingsOnTheInjectedClock) {
    Global::alramMessage("first");
    Global::alramMessage("second");
    Global::alramMessage("third");
    auto* n = pm->getPopup("AlramNotice")->getComponent<AlramNotice>();
    const double dt = 0.02;
    // Runs up to an absolute time, not for a duration: at(3.8) after at(0.5) adds about 3.3 s.
    // Times must therefore rise from call to call.
    auto at = [&](double seconds) {
        static double now = 0;
        while (now < seconds) {
            eng.runFrame(dt);
            now += dt;
        }
    };
    at(0.5);
    EXPECT_EQ(n->alramLabel->text, "first");
    at(3.8);
    EXPECT_EQ(n->alramLabel->text, "first");  // 1 s fade + 3 s
    at(4.3);
    EXPECT_EQ(n->alramLabel->text, "second");
    at(7.3);
    EXPECT_EQ(n->alramLabel->text, "third");
    at(10.5);  // fading out: a late text goes with the queue
    Global::alramMessage("late");
    at(12.0);
    EXPECT_FALSE(n->gameObject().activeSelf());
    EXPECT_TRUE(n->alramStringData.empty());
    EXPECT_EQ(n->runType, 0);
}

TEST_F(Popups, ServerNoticeScrollsRecordsInTurn) {
    // gLang indexes these three formats. Just the middle one has words of its own, so picking
    // another language would fail the text check.
    Global::localizeData["LINE_CONG"].localize = {"{0} {1}", "Congratulations {0} won {1}", "{0} {1}"};
    Global::gLang = 1;
    auto* s = pm->showPopup("ServerNotice")->getComponent<ServerNotice>();
    // The semicolon separates the arguments: "Mira" fills {0} and "ⓖ 1,000" fills {1}, comma
    // included.
    s->setServerNotice(0, "Mira;ⓖ 1,000");
    s->setServerNotice(0, "Jun;ⓖ 50");
    frames(3);
    EXPECT_EQ(s->scllLabel->text, "Congratulations Mira won ⓖ 1,000");
    EXPECT_NEAR(s->scllLabel->transform().localPosition().x, 1030, 5);
    // 1010 frames of 0.02 s make 20.2 s, enough for the first record to scroll out and the second
    // to take its place.
    frames(20 * 50 + 10, 0.02);
    EXPECT_EQ(s->scllLabel->text, "Congratulations Jun won ⓖ 50");
    frames(20 * 50 + 10, 0.02);
    EXPECT_TRUE(s->contentData.empty());
    EXPECT_FALSE(s->gameObject().activeSelf());
}

TEST_F(Popups, GameTimerCountsChargeTimeToZero) {
    UserMenuData::chargeTime = 5;
    frames(50 * 3 + 5, 0.02);  // just past three seconds
    EXPECT_EQ(UserMenuData::chargeTime, 2);
    // Four more seconds pass with two left on the counter, which shows that it stops at zero and
    // does not go negative.
    frames(50 * 4, 0.02);
    EXPECT_EQ(UserMenuData::chargeTime, 0);
}

}  // namespace
