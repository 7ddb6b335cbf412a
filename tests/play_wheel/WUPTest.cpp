/*
 * Plays the double-up popup from its opening on a win to its close, checking both what it displays
 * and what it sends. openWith starts it from a score set by hand, and call runs one guess as
 * press, request and scripted answer. The request has to be read before the test moves on, because
 * a leftover one would be picked up by the next check. A right call leads to a pause, then
 * onClickWUP for another round or onClickTAKE to end; a wrong one closes the popup by itself.
 */
#include "WheelFixture.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"

namespace {
class WUP : public WheelFixture {
protected:
    // Set by openWith or by the test itself; call dereferences it, so a popup has to be open
    // first.
    WUPPopup* popup = nullptr;

    // A presented win of `win` whose choice box is answered with OK.
    void openWith(std::int64_t win) {
        wheel->wheelResult.resultScore = win;
        wheel->startW_UP();
        popup = WUPPopup::find(true);
        ASSERT_NE(popup, nullptr);
    }
    void call(bool big, int card, bool right) {
        big ? popup->onClickBIG() : popup->onClickSMALL();
        auto r = nextRequest();
        ASSERT_EQ(r.type, GameMessages::WUP);
        EXPECT_EQ(r.bigOrSmall, big ? 1 : 2);
        answer(GameMessages::WUPResultAnswer{static_cast<std::uint8_t>(card), static_cast<std::uint8_t>(right)});
    }
};
}  // namespace

TEST_F(WUP, FiveRightCallsPayFiftyTimesAndTakeByThemselves) {
    openWith(120);
    EXPECT_EQ(popup->x50Label->text, "120 X 50");
    EXPECT_EQ(popup->winLabel->text, "120");
    EXPECT_EQ(popup->giftLabel->text, "5000");
    EXPECT_EQ(popup->cardBackImg->image, "card_back_x");
    EXPECT_EQ(popup->card5THImg[0]->image, "c1_x");
    EXPECT_EQ(popup->card5THImg[4]->image, "c5_x");

    // Each of these calls doubles the win, 120 to 240 and so on to 1920; the fifth jumps to 120 x
    // 50 = 6000.
    const char* shownWins[] = {"240", "480", "960", "1920"};
    for (int round = 0; round < 4; ++round) {
        call(round % 2 == 0, 9 + round, true);
        popup->onClickBIG();  // a second press before the next round is ignored
        EXPECT_TRUE(noRequest());
        EXPECT_EQ(popup->winLabel->text, shownWins[round]);
        EXPECT_EQ(popup->cardBackImg->image, "c" + std::to_string(9 + round) + "_x");
        EXPECT_FALSE(popup->playBtnObj->activeSelf());
        seconds(1.05);
        EXPECT_TRUE(popup->playBtnObj->activeSelf());
        EXPECT_FALSE(popup->betBtnObj->activeSelf());
        popup->onClickWUP();
        EXPECT_EQ(popup->card5THImg[0]->image, "c" + std::to_string(9 + round) + "_x");  // history moved up
        EXPECT_EQ(popup->cardBackImg->image, "card_back_x");
        EXPECT_TRUE(popup->betBtnObj->activeSelf());
    }
    // Four shifts have carried c1 from slot 0 to slot 4.
    EXPECT_EQ(popup->card5THImg[4]->image, "c1_x");

    call(true, 13, true);
    EXPECT_EQ(popup->winLabel->text, "6000");
    EXPECT_TRUE(popup->winCoinAni->gameObject().activeSelf());
    EXPECT_EQ(links->achievements, (std::vector<std::string>{"ACHIEV_W_UP_WIN5"}));
    ASSERT_TRUE(runUntil([&] { return !popup->winCoinAni->gameObject().activeSelf(); }, 4));
    EXPECT_EQ(nextRequest().type, GameMessages::TAKE);
    popup->onClickTAKE();  // the jackpot took already
    EXPECT_TRUE(noRequest());

    // The take answer flies the win, stores the total and ends the cycle.
    answer(GameMessages::TakeAnswer{11000});
    // openWith skips the spin, so the busy flag is raised by hand; otherwise the last check would
    // pass without anything having cleared it.
    wheel->nowSpinWheel = true;
    seconds(1.1);
    // 5000 held since SetUp plus the 6000 won.
    EXPECT_EQ(UserMenuData::GCoin, 11000);
    EXPECT_EQ(links->giftText, "11,000");
    EXPECT_FALSE(shown("WUPPopup"));
    seconds(0.6);
    EXPECT_FALSE(wheel->nowSpinWheel);
}

TEST_F(WUP, WrongCallLosesAndClosesAfterTwoSeconds) {
    openWith(300);
    call(false, 4, true);
    seconds(1.05);
    popup->onClickWUP();
    wheel->nowSpinWheel = true;
    call(true, 2, false);
    EXPECT_EQ(popup->cardBackImg->image, "c2_x");
    EXPECT_FALSE(popup->winLoseLabel->text.empty());
    // The two waits bracket the 2 s delay: still open at 1.9 s, gone at 2.1 s.
    seconds(1.9);
    EXPECT_TRUE(shown("WUPPopup"));
    seconds(0.2);
    EXPECT_FALSE(shown("WUPPopup"));
    EXPECT_EQ(wheel->wheelResult.resultScore, 0);
    seconds(0.6);
    EXPECT_FALSE(wheel->nowSpinWheel);
    EXPECT_TRUE(noRequest());  // a loss sends no take
}

TEST_F(WUP, TakeIsSentOnceAndReopeningShowsTheCardsDealtSince) {
    openWith(80);
    call(true, 12, true);
    seconds(1.05);
    popup->onClickTAKE();
    // The first take is still unanswered here, so this press must not send another.
    popup->onClickTAKE();
    EXPECT_EQ(nextRequest().type, GameMessages::TAKE);
    EXPECT_TRUE(noRequest());
    answer(GameMessages::TakeAnswer{5160});
    seconds(1.1);
    EXPECT_FALSE(shown("WUPPopup"));

    // The answers of a closed popup go elsewhere: a take flies from the wheel, and a stray
    // card is no card of the history.
    answer(GameMessages::WUPResultAnswer{3, 1});
    openWith(90);
    // The history follows the server's: the card dealt (12) comes first, the sign-in cards after.
    EXPECT_EQ(popup->card5THImg[0]->image, "c12_x");
    EXPECT_EQ(popup->card5THImg[1]->image, "c1_x");
    EXPECT_EQ(popup->winLabel->text, "90");
    // A reopened popup starts at its first round, with nothing left of the earlier right call.
    EXPECT_FALSE(popup->bigsmallCheck);
    EXPECT_EQ(popup->countBet, 1);
}

TEST_F(WUP, ChoiceBoxRunsItsHandlersOnceAndHides) {
    UserMenuData::spinCount = 1000;
    frames(1);
    ASSERT_EQ(nextRequest().type, GameMessages::WHEEL_SPIN);
    answer(spinShowing(7, 400, {0, 1, 0}));
    ASSERT_TRUE(runUntil([&] { return shown("W_UPChoiceMssBox"); }, 12));
    W_UPChoiceMssBox* box = choiceBox();
    box->okClick();
    EXPECT_FALSE(shown("W_UPChoiceMssBox"));
    // With the handlers emptied, a later click has nothing left to run.
    EXPECT_TRUE(box->onOk.empty());
    EXPECT_TRUE(box->onCancel.empty());
    popup = WUPPopup::find(true);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->winLabel->text, "400");
    EXPECT_TRUE(noRequest());
}
