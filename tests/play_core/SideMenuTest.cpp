// The play scene's slide-out side menu, driven by taps on its template.
#include "PlayFixture.h"

#include "engine/ui/Toggle.h"
#include "lobby/MenuForm.h"
#include "play/WheelPnnel.h"

namespace {

class SideMenu : public PlayScene {
protected:
    // Taps reach the widgets through the UI system, which the base fixture leaves out.
    bool wantsUi() const override { return true; }
    float menuX() { return eng->scenes().findDeep("MenuForm")->transform().localPosition().x; }
};

}  // namespace

TEST_F(SideMenu, TheTabSlidesTheMenuOutAndBackAndFlipsTheArrow) {
    ASSERT_NE(MenuForm::instance, nullptr);
    EXPECT_FLOAT_EQ(menuX(), MenuForm::kInX);
    tap("MenuForm/OpenBtn");
    // 0.6 s is enough for the slide to finish, so the position can be compared with its exact end
    // value.
    seconds(0.6);
    EXPECT_TRUE(MenuForm::instance->btnOpen);
    EXPECT_FLOAT_EQ(menuX(), MenuForm::kOutX);
    ASSERT_NE(MenuForm::instance->buttonBG, nullptr);
    // A negative x scale mirrors the arrow picture.
    EXPECT_LT(MenuForm::instance->buttonBG->transform().localScale().x, 0);  // arrow points back in
    tap("MenuForm/OpenBtn");
    seconds(0.6);
    EXPECT_FALSE(MenuForm::instance->btnOpen);
    EXPECT_FLOAT_EQ(menuX(), MenuForm::kInX);
    EXPECT_GT(MenuForm::instance->buttonBG->transform().localScale().x, 0);
}

TEST_F(SideMenu, StartingAutoPlayFromTheMenuSlidesItAway) {
    // The fixture starts with a spin count of 0, and the wheel needs spins to pay for its auto
    // play.
    UserMenuData::spinCount = 100000;
    for (const char* button : {"CoinAutoToggle", "WheelAutoToggle"}) {
        SCOPED_TRACE(button);
        // The menu has to be opened again in the second round, because starting auto play in the
        // first one slid it in.
        tap("MenuForm/OpenBtn");
        seconds(0.6);
        ASSERT_FLOAT_EQ(menuX(), MenuForm::kOutX);
        tap(std::string("MenuForm/Buttons/") + button);
        seconds(0.6);
        EXPECT_FLOAT_EQ(menuX(), MenuForm::kInX);
        EXPECT_TRUE(eng->scenes().findDeep(button)->getComponent<engine::Toggle>()->isOn());
    }
    // Both are checked after the loop, so starting the wheel's auto play must not have ended the
    // dropper's.
    EXPECT_TRUE(DropperManager::instance->autoPlay);
    EXPECT_TRUE(WheelPnnel::instance->autoPlay);
}

TEST_F(SideMenu, PressesOnTheOpenMenuDropNoMedal) {
    tap("MenuForm/OpenBtn");
    seconds(0.6);
    // The panel is a part of the menu without a button, so the press must be swallowed there and
    // not reach the field behind.
    tap("MenuForm/Panel");
    seconds(0.2);
    // Other requests may be in the stream, so it is read until nothing comes for 100 ms and no
    // message in it may be a medal drop.
    while (auto m = server->readRequest(std::chrono::milliseconds(100)))
        EXPECT_NE(GameMessages::peekType(*m), GameMessages::MEDAL_DROP_START);
}
