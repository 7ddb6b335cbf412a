// The economy end to end: the real client driven by taps against the reference server, the
// database checked after every step: buying, the aquarium (fish, background, a dragged prop
// that keeps its place over a restart), badges, selling, and a suit claim.
#include <gtest/gtest.h>

#include "app/bot/EconomyTour.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "economy/EconomyClient.h"
#include "economy/aquarium/LobbyFishManager.h"
#include "economy/aquarium/PropItem.h"
#include "economy/aquarium/PropManager.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Widget.h"
#include "storage/PlayerStore.h"

namespace {

using economy_test::EconomyClient;
using nlohmann::json;

struct EconomyRoad : ::testing::Test {
    EconomyClient c;
    std::unique_ptr<EconomyTour> tour;

    void SetUp() override {
        c.server().srv().store().setBalances(c.playerId(), 0, 1000, 100000);
        ASSERT_TRUE(c.startClient());
        makeTour();
    }
    void makeTour() {
        tour = std::make_unique<EconomyTour>(c.ui(), [this](const std::string& step, double s, const std::function<bool()>& done) {
            const bool ok = c.runUntil(done, s);
            if (!ok) ADD_FAILURE() << "step timed out: " << step;
            return ok;
        });
    }
    std::string where() const { return " player_id=" + std::to_string(c.playerId()); }
    std::int64_t newest(const char* kind) { return c.scalar("SELECT MAX(id) FROM items_owned WHERE kind='" + std::string(kind) + "' AND" + where()); }
    std::int64_t column(const char* col, std::int64_t item) {
        return c.scalar("SELECT " + std::string(col) + " FROM items_owned WHERE id=" + std::to_string(item));
    }
    std::string post(const char* endpoint, json extra) {
        extra["uniqid"] = std::to_string(c.playerId());
        extra["loginkey"] = "economy-test-key";
        auto r = c.server().post(endpoint, extra);
        return r ? r->value("code", "") : "<transport>";
    }
};

TEST_F(EconomyRoad, BuyPlaceWearSellAndClaimThroughTheScreens) {
    // ---- buying: each purchase takes exactly the table price and adds its row ----
    struct Buy {
        int kind;  // 0 fish, 1 background, 2 prop, 3 badge
        int code;
        std::int64_t price;
        const char* table;
    } buys[] = {{0, 1, 500, "fish"}, {1, 2, 2000, "bg"}, {2, 1, 500, "prop"}, {3, 1, 1000, "badge"}};
    for (const Buy& b : buys) {
        const std::int64_t before = c.gift();
        ASSERT_TRUE(b.kind == 3 ? tour->buyBadge(b.code) : tour->buyItem(b.kind, b.code)) << b.table;
        EXPECT_EQ(c.gift(), before - b.price) << b.table;
        EXPECT_EQ(UserMenuData::GCoin, c.gift()) << b.table;
        EXPECT_EQ(c.scalar("SELECT item_key FROM items_owned WHERE id=" + std::to_string(newest(b.table))), b.code) << b.table;
    }
    EXPECT_EQ(tour->lastBox(), Global::formatText(Global::localize("SHOP_BUY_Q"), {Global::localize("BADGE_NAME_1")}));
    ASSERT_TRUE(tour->closeShop());
    const std::int64_t fish = newest("fish"), bg = newest("bg"), prop = newest("prop"), badge = newest("badge");

    // ---- the fish goes into the aquarium and swims in the lobby ----
    ASSERT_TRUE(tour->putFishIn(fish));
    EXPECT_EQ(column("in_use", fish), 1);
    EXPECT_EQ(column("placed_at", fish), c.server().now);
    ASSERT_TRUE(c.runUntil([] { return LobbyFishManager::instance->getCountFish() == 1; }, 5));

    // ---- wearing the badge: the player's badge and an expiry are stored; worn, it cannot be sold ----
    ASSERT_TRUE(tour->wearBadge(badge));
    EXPECT_EQ(c.server().srv().store().get(c.playerId())->badge, 1);
    EXPECT_EQ(column("expires", badge), c.server().now + 7 * 86400);
    EXPECT_EQ(UserMenuData::equipBadgeIndex, 1);
    ASSERT_TRUE(tour->sellRefusedWhileWorn(badge));
    EXPECT_EQ(tour->lastBox(), Global::localize("NO_SELL_BADGE"));
    EXPECT_EQ(column("item_key", badge), 1);  // still owned

    // ---- the background in use ----
    ASSERT_TRUE(tour->useBackground(bg));
    EXPECT_EQ(column("in_use", bg), 1);
    EXPECT_EQ(UserMenuData::useBGDaynNight, 1);  // a night background: the fish turn blue
    engine::GameObject* swimmer = LobbyFishManager::instance->gameObject().findChild("fish1");
    ASSERT_NE(swimmer, nullptr);
    EXPECT_EQ(swimmer->getComponent<engine::Widget>()->color, (engine::Color{68, 68, 148, 255}));

    // ---- a prop placed on the front layer, dragged and completed ----
    ASSERT_TRUE(tour->placeAndDragProp(prop, 1, 60, 40));
    EXPECT_EQ(column("in_use", prop), 1);
    EXPECT_EQ(column("layer", prop), 1);
    const std::int64_t savedX = c.scalar("SELECT CAST(ROUND(pos_x) AS INTEGER) FROM items_owned WHERE id=" + std::to_string(prop));
    const std::int64_t savedY = c.scalar("SELECT CAST(ROUND(pos_y) AS INTEGER) FROM items_owned WHERE id=" + std::to_string(prop));
    EXPECT_NEAR(savedX, 60, 2);
    EXPECT_NEAR(savedY, 40, 2);

    // ---- fifteen more fish fill the aquarium (through the web API); after a restart the lobby
    // shows them, the prop where it was left, and a 17th is refused ----
    for (int i = 0; i < 15; ++i) {
        ASSERT_EQ(post("BuyShopFish.php", {{"fishkey", "2"}}), "S0");
        ASSERT_EQ(post("UseFish.php", {{"fishkey", std::to_string(newest("fish"))}}), "S0");
    }
    ASSERT_TRUE(c.startClient());
    makeTour();
    ASSERT_TRUE(c.runUntil([] { return LobbyFishManager::instance->getCountFish() == 16; }, 10));
    engine::GameObject* placed = nullptr;
    ASSERT_TRUE(c.runUntil([&] {
        placed = PropManager::instance->propLayer2->findChild(PropItem::propName(prop, 1));
        return placed != nullptr;
    }, 5));
    EXPECT_NEAR(placed->transform().localPosition().x, savedX, 1.0);
    EXPECT_NEAR(placed->transform().localPosition().y, savedY, 1.0);
    ASSERT_TRUE(tour->buyItem(0, 1));
    ASSERT_TRUE(tour->closeShop());
    const std::int64_t extra = newest("fish");
    EXPECT_FALSE(tour->putFishIn(extra));
    EXPECT_EQ(tour->lastBox(), Global::localize("FISH_NO_RAISE"));
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM items_owned WHERE kind='fish' AND in_use=1 AND" + where()), 16);
    EXPECT_EQ(post("UseFish.php", {{"fishkey", std::to_string(extra)}}), "E4");  // the server says the same

    // ---- eight days on: the badge has run out and cannot be worn; it sells for its table price ----
    c.server().now += 8 * 86400;
    ASSERT_EQ(post("GetUserBadge.php", json::object()), "S0");  // the list takes a run-out badge off
    EXPECT_EQ(c.server().srv().store().get(c.playerId())->badge, 0);
    EXPECT_EQ(post("EquipBadge.php", {{"badkey", std::to_string(badge)}}), "E3");
    const std::int64_t beforeBadgeSale = c.medal();
    ASSERT_TRUE(tour->sell(3, badge));
    EXPECT_EQ(c.medal(), beforeBadgeSale + 500);
    EXPECT_EQ(column("id", badge), -1);

    // ---- selling the first fish: the server's value, class 4 after eight days (4 x 50 C-Coin) ----
    const std::int64_t medal = c.medal();
    ASSERT_TRUE(tour->sell(0, fish));
    EXPECT_EQ(c.medal(), medal + 4 * 50);
    EXPECT_EQ(UserMenuData::CCoin, c.medal());
    EXPECT_EQ(column("id", fish), -1);
    ASSERT_TRUE(c.runUntil([] { return LobbyFishManager::instance->getCountFish() == 15; }, 3));
    ASSERT_TRUE(tour->closeInventory());

    // ---- a complete suit (and one spare card) claimed: cards used up, the reward arrives once ----
    for (int n = 1; n <= 13; ++n) c.server().srv().store().addCard(c.playerId(), 1, n);
    c.server().srv().store().addCard(c.playerId(), 1, 7);
    ASSERT_TRUE(tour->claimSuit(1));
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM gifts WHERE kind='gcoin' AND amount=50000 AND to_id=" + std::to_string(c.playerId())), 1);
    EXPECT_EQ(c.scalar("SELECT SUM(count) FROM collection WHERE type=1 AND" + where()), 1);
    EXPECT_EQ(UserMenuData::giftSmsCount, 1);
    EXPECT_EQ(post("CollectReward.php", {{"type", "1"}}), "E3");  // once
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM gifts WHERE to_id=" + std::to_string(c.playerId())), 1);
}

}  // namespace
