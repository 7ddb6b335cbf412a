// The lobby aquarium against the reference server: the fish a player put in swim inside the
// tank, the props stand where they were saved, and a drag through the edit buttons is
// stored and shown again after a restart.
#include <gtest/gtest.h>

#include "core/UserMenuData.h"
#include "economy/EconomyClient.h"
#include "economy/aquarium/LobbyFishManager.h"
#include "economy/aquarium/LobbyFish.h"
#include "economy/aquarium/PropItem.h"
#include "economy/aquarium/PropManager.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Widget.h"
#include "lobby/Menu.h"
#include "storage/PlayerStore.h"

namespace {

using economy_test::EconomyClient;
using nlohmann::json;

// Each test gets its own server, database and account through the member c. Requests made with
// post() and own() bypass the client, which makes it possible to prepare the server before the
// client starts.
struct Aquarium : ::testing::Test {
    EconomyClient c;

    // Takes its argument by value and adds the player's identity, overwriting those two fields if
    // they are present.
    json keys(json extra = json::object()) {
        extra["uniqid"] = std::to_string(c.playerId());
        extra["loginkey"] = "economy-test-key";
        return extra;
    }
    // Buys `code` through the web API and returns the owned-item key.
    std::int64_t own(const char* endpoint, const char* keyName, int code, const char* kind) {
        auto r = c.server().post(endpoint, keys({{keyName, std::to_string(code)}}));
        // The result is tested before it is dereferenced. EXPECT is used because ASSERT cannot
        // appear in a function that returns a value.
        EXPECT_TRUE(r && (*r)["code"] == "S0") << endpoint;
        // The newest id of this kind is the item just bought, as the database has only this test's
        // purchases. With no such row MAX gives NULL, which scalar() reads as 0.
        return c.scalar("SELECT MAX(id) FROM items_owned WHERE kind='" + std::string(kind) + "'");
    }
    std::string post(const char* endpoint, json extra) {
        auto r = c.server().post(endpoint, keys(std::move(extra)));
        // A request without an answer gets its own text, so a failure message tells it apart from
        // a reply lacking a code.
        return r ? r->value("code", "") : "<transport>";
    }
    // Takes the owned-item key and the shop code, which together form the object name. Returns
    // null until the prop has been created, so waiting code can poll it; PropManager::instance
    // must already exist.
    engine::GameObject* prop(std::int64_t key, int idx) {
        for (engine::GameObject* layer : {PropManager::instance->propLayer1, PropManager::instance->propLayer2})
            if (engine::GameObject* go = layer->findChild(PropItem::propName(key, idx))) return go;
        return nullptr;
    }
};

TEST_F(Aquarium, FishSwimInsideTheTankAndPropsStandWhereTheyWereSaved) {
    // The balance must be in place before the purchases, which go through the server's shop.
    c.server().srv().store().setBalances(c.playerId(), 0, 0, 100000);
    const std::int64_t fish = own("BuyShopFish.php", "fishkey", 3, "fish");
    const std::int64_t night = own("BuyShopBG.php", "bgkey", 2, "bg");
    const std::int64_t front = own("BuyShopProp.php", "propkey", 1, "prop");
    const std::int64_t back = own("BuyShopProp.php", "propkey", 2, "prop");
    ASSERT_EQ(post("UseFish.php", {{"fishkey", std::to_string(fish)}}), "S0");
    ASSERT_EQ(post("UseBG.php", {{"bgkey", std::to_string(night)}}), "S0");
    ASSERT_EQ(post("UseProp.php", {{"propkey", std::to_string(front)}, {"layer", "1"}}), "S0");
    ASSERT_EQ(post("UseProp.php", {{"propkey", std::to_string(back)}, {"layer", "0"}}), "S0");
    ASSERT_EQ(post("MoveProp.php", {{"proplist", std::to_string(front) + ";1;100;50"}}), "S0");

    // Started only now, so the client finds the finished aquarium on the server at its first
    // request.
    ASSERT_TRUE(c.startClient());
    ASSERT_NE(LobbyFishManager::instance, nullptr);
    ASSERT_TRUE(c.runUntil([] { return LobbyFishManager::instance->getCountFish() == 1; }, 5));
    // The object is named after shop code 3, not after the owned-item key.
    engine::GameObject* swimmer = LobbyFishManager::instance->gameObject().findChild("fish3");
    ASSERT_NE(swimmer, nullptr);
    auto* mover = swimmer->getComponent<LobbyFish>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(UserMenuData::useBGDaynNight, 1);
    EXPECT_EQ(swimmer->getComponent<engine::Widget>()->color, (engine::Color{68, 68, 148, 255}));  // night
    // It swims, and never leaves the tank for long: a fish pushed past the edge is put back.
    float travelled = 0;
    auto last = swimmer->transform().localPosition();
    // 60 * 40 is 2400 frames of 1/60 s, or 40 simulated seconds.
    for (int i = 0; i < 60 * 40; ++i) {
        c.frames(1);
        const auto p = swimmer->transform().localPosition();
        // Adds up the path instead of comparing start and end, because a fish that turns round may
        // finish near where it began.
        travelled += std::abs(p.x - last.x) + std::abs(p.y - last.y);
        last = p;
        // Positions are measured from the middle of the tank: 260 to either side and 520 up or
        // down, with 20 units of slack for the moment before a fish is put back.
        ASSERT_LE(std::abs(p.x), 260.f + 20.f) << i;
        ASSERT_LE(std::abs(p.y), 520.f + 20.f) << i;
    }
    EXPECT_GT(travelled, 200.f);

    ASSERT_TRUE(c.runUntil([&] { return prop(front, 1) && prop(back, 2); }, 5));
    // The request's layer numbers start at 0: "1" lands in propLayer2 and "0" in propLayer1.
    EXPECT_EQ(prop(front, 1)->parent(), PropManager::instance->propLayer2);
    EXPECT_EQ(prop(back, 2)->parent(), PropManager::instance->propLayer1);
    EXPECT_FLOAT_EQ(prop(front, 1)->transform().localPosition().x, 100.f);
    EXPECT_FLOAT_EQ(prop(front, 1)->transform().localPosition().y, 50.f);
    EXPECT_TRUE(PropManager::instance->moveBtnLabel->gameObject().parent()->activeInHierarchy());

    // Edit the front layer: drag the front prop, complete; only it is saved.
    ASSERT_TRUE(c.tapObject("EditBtn"));
    EXPECT_FALSE(Menu::instance->menuObj->activeSelf());
    // The front prop lies in propLayer2, so that layer is selected before the drag.
    ASSERT_TRUE(c.tapObject("Layer2Btn"));
    c.frames(2);
    ASSERT_TRUE(c.ui().drag(*prop(front, 1), 40, -30));
    c.frames(20);
    const auto moved = prop(front, 1)->transform().localPosition();
    // 100 + 40 is 140 and 50 - 30 is 20, with 2 units of tolerance for the pointer steps.
    EXPECT_NEAR(moved.x, 140.f, 2.f);
    EXPECT_NEAR(moved.y, 20.f, 2.f);
    ASSERT_TRUE(c.tapObject("EditBtn"));
    // The tap returns before the server has stored the move, so the test waits until the database
    // value leaves 100.
    ASSERT_TRUE(c.runUntil([&] {
        return c.scalar("SELECT CAST(ROUND(pos_x) AS INTEGER) FROM items_owned WHERE id=" + std::to_string(front)) != 100;
    }, 5));
    EXPECT_TRUE(Menu::instance->menuObj->activeSelf());
    EXPECT_NEAR(c.scalar("SELECT CAST(ROUND(pos_x) AS INTEGER) FROM items_owned WHERE id=" + std::to_string(front)), 140, 2);

    // A restart shows the same places.
    ASSERT_TRUE(c.startClient());
    ASSERT_TRUE(c.runUntil([&] { return prop(front, 1) != nullptr; }, 5));
    EXPECT_NEAR(prop(front, 1)->transform().localPosition().x, moved.x, 0.01f);
    EXPECT_NEAR(prop(front, 1)->transform().localPosition().y, moved.y, 0.01f);
}

TEST(AquariumParts, PropNamesGiveTheirKeyBackAndPositionsAreWrittenWithAPoint) {
    EXPECT_EQ(PropItem::propKeyOf(PropItem::propName(123, 4)), 123);
    // This key is 2^53 + 1, which a double cannot hold; the exact result shows that the key is
    // read as an integer.
    EXPECT_EQ(PropItem::propKeyOf("prop_9007199254740993_10"), 9007199254740993LL);
    EXPECT_FALSE(PropItem::propKeyOf("prop__4"));
    EXPECT_FALSE(PropItem::propKeyOf("fish12"));
    EXPECT_EQ(PropManager::positionText(12.5f), "12.5");
    EXPECT_EQ(PropManager::positionText(-40.f), "-40");
}

}  // namespace
