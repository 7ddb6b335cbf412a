// Day and night, background changes, the bubble curtain and the double-tap shortcut.
#include "PlayFixture.h"

#include "engine/ui/Sprite.h"

namespace {

// The globals are set before setScreenView so that the picture on show and the values that later
// changes are compared with agree: background 1 by day.
void startLook(Game& g) {
    Global::bggroundType = Global::BACK_GROUND::BG_1;
    Global::daynightType = Global::DAY_NIGHT::DN_DAY;
    g.setScreenView();
}

}  // namespace

TEST_F(PlayScene, SameBackgroundAndDayChangesNothingVisible) {
    startLook(game());
    // The first argument is the background and the second the day kind, where 1 is day and 2 is
    // night.
    game().checkScreenDaynNight(1, 1);
    EXPECT_EQ(game().dayBg1->image, "Texture/Game/Day1");
    EXPECT_FALSE(game().bubbleObj->activeSelf());
    EXPECT_FALSE(game().isCrossFading());
    EXPECT_TRUE(game().sunshineObj->activeSelf());
}

TEST_F(PlayScene, NewBackgroundCrossFadesInTwentyStepsWithoutTheCurtain) {
    startLook(game());
    game().checkScreenDaynNight(2, 1);
    EXPECT_EQ(Global::bggroundType, Global::BACK_GROUND::BG_2);
    EXPECT_EQ(game().dayBg2->image, "Texture/Game/Day2");
    // During the fade dayBg1 keeps the old picture while dayBg2 comes in with the new one. The
    // bubbles have already changed to the new background.
    EXPECT_EQ(game().dayBg1->image, "Texture/Game/Day1");
    EXPECT_FALSE(game().bubbleObj->activeSelf());
    EXPECT_TRUE(game().dayBg1->gameObject().findChild("Day2Bubble")->activeSelf());
    EXPECT_FALSE(game().dayBg1->gameObject().findChild("Day1Bubble")->activeSelf());
    EXPECT_TRUE(game().dayBg1->gameObject().findChild("BGAlpha")->activeSelf());

    seconds(3.9);  // 19 steps
    EXPECT_TRUE(game().isCrossFading());
    // A step takes 0.2 s and adds 0.05 to the alpha, so 19 steps give 0.95. The twentieth is due
    // at 4.0 s.
    EXPECT_NEAR(game().dayBg2->alpha(), 0.95f, 0.01f);
    seconds(0.2);
    EXPECT_FALSE(game().isCrossFading());
    // At the end the two sprites swap roles: dayBg1 takes over the new picture at full alpha and
    // dayBg2 turns transparent, which leaves it free for the next fade.
    EXPECT_EQ(game().dayBg1->image, "Texture/Game/Day2");
    EXPECT_FLOAT_EQ(game().dayBg2->alpha(), 0.f);
    EXPECT_FLOAT_EQ(game().dayBg1->alpha(), 1.f);
}

TEST_F(PlayScene, NightOnTheSameBackgroundSwitchesAtOnceUnderTheCurtain) {
    startLook(game());
    game().checkScreenDaynNight(1, 2);
    EXPECT_EQ(game().dayBg1->image, "Texture/Game/Night1");
    EXPECT_FALSE(game().isCrossFading());
    EXPECT_FALSE(game().sunshineObj->activeSelf());
    EXPECT_TRUE(game().bubbleObj->activeSelf());
    // The assertion has to stop the test here, because front() on an empty list is undefined.
    ASSERT_FALSE(game().day1BubbleSpr.empty());
    const engine::Color c = game().day1BubbleSpr.front()->color;
    EXPECT_EQ((std::array<int, 4>{c.r, c.g, c.b, c.a}), (std::array<int, 4>{68, 68, 148, 255}));
    // The checks at 1.4 s and 1.6 s enclose the moment at which the curtain goes away.
    seconds(1.4);
    EXPECT_TRUE(game().bubbleObj->activeSelf());
    seconds(0.2);
    EXPECT_FALSE(game().bubbleObj->activeSelf());
}

TEST_F(PlayScene, DoubleTapWithinTheWindowAdvancesThePreviewKind) {
    struct Case {
        double gap;
        int startKind;
        int expectKind;
    };
    // A gap of 0.2 s counts as a double tap and 0.3 s does not. The last case shows the wrap:
    // after kind 12 comes kind 6 again.
    for (const Case c : {Case{0.2, 6, 7}, Case{0.3, 6, 6}, Case{0.2, 12, 6}}) {
        game().yNowType = c.startKind;
        // Clearing the flag makes the next press the first of a pair, whatever the previous case
        // left behind.
        game().m_IsOneClick = false;
        game().onPointerPress();
        seconds(c.gap);
        game().onPointerPress();
        EXPECT_EQ(game().yNowType, c.expectKind) << "gap " << c.gap << " from " << c.startKind;
        // The pause lets the tap window run out, so that the last press of this case cannot pair
        // with the first press of the next.
        seconds(0.5);
    }
}

TEST_F(PlayScene, QuitAsksFirstAndTipsShowUntilClosedOnce) {
    game().clickQuitGame();
    EXPECT_EQ(messageBoxText(), "GOTO_LOBBY");
    game().checkInGameInfo();
    EXPECT_TRUE(game().inGameTips->activeSelf()) << "no platform settings: never closed";
    game().inGameTipHide();
    EXPECT_FALSE(game().inGameTips->activeSelf());
}
