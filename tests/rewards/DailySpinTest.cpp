// The daily prize wheel, flicked through its template against the reference server: the
// day's spin pays the labelled prize into the gift box, a second one is refused, an advert
// earns exactly one more, and an answer that names no segment stops the wheel.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "lobby/DailySpin.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "rewards/RewardsLobby.h"
#include "rewards/dailyspin/SpinIndicator.h"
#include "rewards/dailyspin/SpinPopup.h"
#include "rewards/dailyspin/SpinPrizeObject.h"
#include "rewards/dailyspin/SpinSwipeController.h"
#include "rewards/dailyspin/WheelRotator.h"

namespace {

using rewards_test::RewardsLobby;
using nlohmann::json;
using Speed = SpinSwipeController::AnimationSpeedState;

std::string code(const std::optional<json>& j) { return j ? j->value("code", std::string("<none>")) : "<transport>"; }

struct Spin : ::testing::Test {
    RewardsLobby c;
    SpinPopup* popup = nullptr;
    void SetUp() override {
        c.enterLobby();
        Menu::instance->getMailCountTime = 1e6f;  // no counter poll: the stops alone move the gift counter
    }
    std::string player() const { return std::to_string(c.id()); }
    json keys() const { return {{"uniqid", player()}, {"loginkey", Global::gLoginKey}}; }
    std::int64_t gifts(const char* kind) const {
        return c.dbNumber("SELECT COALESCE(SUM(amount),0) FROM gifts WHERE to_id=" + player() + " AND kind='" + kind + "'");
    }
    void open() {
        c.tap("Menu", "UIRoot/MenuObj/DailySpinBtn");
        engine::GameObject* go = c.shown("SpinPopup");
        ASSERT_NE(go, nullptr);
        popup = go->getComponent<SpinPopup>();
    }
    // A flick across the wheel, `dx` design pixels in `seconds`.
    void flick(float dx, double seconds) {
        auto p = popup->swipeController->gameObject().transform().position();
        float x = 0, y = 0;
        engine::RenderBackend::worldToDesign(p.x, p.y, x, y);
        c.swipe(x + 200, y, dx, seconds);
    }
    // Spins once to the stop; the prize index the wheel stopped on.
    int spinToTheStop() {
        flick(-600, 0.1);
        EXPECT_EQ(popup->wheelRotator->spinSpeedType, Speed::FAST);
        EXPECT_TRUE(c.runUntil([&] { return popup->wheelRotator->spinSpeedType == Speed::STOP; }, 60));
        return popup->indicator->stopPrizeIndex;
    }
};

TEST_F(Spin, FlicksChooseTheSpeedByTheirPace) {
    struct Case {
        float dx;
        double seconds;
        Speed expect;
    } cases[] = {{-600, 0.1, Speed::FAST}, {-150, 0.1, Speed::SLOW}, {-50, 0.1, Speed::STOP},
                 {-600, 1.0, Speed::STOP}, {-300, 0.5, Speed::STOP}, {400, 0.1, Speed::STOP}};
    for (const Case& k : cases)
        EXPECT_EQ(SpinSwipeController::speedFor(k.dx, k.seconds, Speed::STOP), k.expect) << k.dx << " in " << k.seconds;
    EXPECT_EQ(SpinSwipeController::speedFor(-300, 0.5, Speed::FAST), Speed::FAST);  // slow flick keeps the last speed
}

TEST_F(Spin, TheDaysSpinPaysItsLabelAndAnAdvertEarnsExactlyOneMore) {
    open();
    for (int i = 0; i < WheelRotator::kSegments; ++i) EXPECT_EQ(popup->spinPrizeList.at(i)->text(), SpinPopup::prizeLabel(i));
    EXPECT_EQ(SpinPopup::prizeLabel(8), "1000\n" + Global::localize("GIFT_TYPE_GIFT"));
    flick(-40, 0.1);  // too short: nothing turns
    EXPECT_EQ(popup->wheelRotator->spinSpeedType, Speed::STOP);

    std::map<std::string, std::int64_t> owed;
    int counter = 0;
    for (int round = 0; round < 2; ++round) {
        const int stop = spinToTheStop();
        ASSERT_TRUE(stop >= 0 && stop < WheelRotator::kSegments);
        // The pointer rests on the winning segment.
        const float at = std::fmod(90.f + 36.f * stop + popup->wheelRotator->angle() + 720.f, 360.f);
        EXPECT_NEAR(at, 90.f, 18.f) << "segment " << stop;
        const auto& prize = server::DailySpin::prizes()[static_cast<std::size_t>(stop)];
        if (prize.kind) {
            owed[prize.kind] += prize.amount;
            ++counter;
        }
        EXPECT_EQ(gifts("ccoin"), owed["ccoin"]);
        EXPECT_EQ(gifts("gcoin"), owed["gcoin"]);
        EXPECT_EQ(UserMenuData::giftSmsCount, counter);
        EXPECT_FALSE(UserMenuData::baseSpin);
        EXPECT_EQ(code(c.server().post("GetDailySpinReward.php", keys())), "S1");
        // No spin left: the advert button shows; a flick does nothing.
        c.runSeconds(0.2);
        engine::GameObject* adButton = c.shown("SpinPopup")->find("box/freeSpin");
        ASSERT_TRUE(adButton && adButton->activeSelf());
        flick(-600, 0.1);
        EXPECT_EQ(popup->wheelRotator->spinSpeedType, Speed::STOP);
        if (round == 1) break;
        c.tap("SpinPopup", "box/freeSpin");
        ASSERT_TRUE(c.watchAdToTheEnd());
        ASSERT_TRUE(c.runUntil([] { return UserMenuData::baseSpin && UserMenuData::adsSpinCount == 1; }));
        EXPECT_EQ(c.dbNumber("SELECT spin_free FROM players WHERE id=" + player()), 1);
    }
    EXPECT_EQ(c.dbNumber("SELECT spin_ads_used FROM players WHERE id=" + player()), 1);
}

TEST_F(Spin, AnAnswerThatNamesNoSegmentStopsTheWheelWithAMessage) {
    open();
    struct Case {
        const char* code;
        json answer;
        const char* message;
    } cases[] = {
        {"S1", json::object(), "ALREADY_REWARD"},
        {"S0", {{"stopidx", 12}}, "SPIN_FAILED"},
        {"S0", {{"stopidx", -1}}, "SPIN_FAILED"},
        {"S0", json::object(), "SPIN_FAILED"},
        {"", json::object(), "SPIN_FAILED"},
        {"E9", json::object(), "SPIN_FAILED"},
    };
    for (const Case& k : cases) {
        UserMenuData::baseSpin = true;
        popup->wheelRotator->StartRotate(Speed::SLOW);
        popup->wheelRotator->stopRoutine("prize");  // the answer comes from the table
        popup->wheelRotator->onPrizeAnswer(k.code, k.answer);
        EXPECT_EQ(popup->wheelRotator->spinSpeedType, Speed::STOP) << k.code << " " << k.answer.dump();
        EXPECT_EQ(c.messageBoxText(), Global::localize(k.message)) << k.code << " " << k.answer.dump();
        PopupManager::instance()->hidePopup("MessageBox");
    }
}

}  // namespace
