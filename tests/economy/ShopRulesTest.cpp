// The shop's and the cards' rules on the real templates: the balance check, the tabs a
// charge question hides, a store-sold fish when the store cannot sell, and the card faces.
#include <gtest/gtest.h>

#include "app/bot/EconomyTour.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "economy/EconomyClient.h"
#include "economy/collection/CollectItem.h"
#include "economy/collection/CollectPopup.h"
#include "economy/inventory/InvenFishItem.h"
#include "economy/shop/ShopFishItem.h"
#include "economy/shop/ShopPopup.h"
#include "engine/scene/GameObject.h"
#include "storage/PlayerStore.h"

namespace {

using economy_test::EconomyClient;

// Each test starts its own client through start(), because the balance differs from case to case.
// The tour's step callback passes on whether the wait succeeded and records no failure itself, so
// a test has to assert on the tour's result.
struct ShopRules : ::testing::Test {
    EconomyClient c;
    std::unique_ptr<EconomyTour> tour;

    // Sets the stored balance before the client signs in, so the lobby comes up with `gift`
    // already in place. The tour is built last, on the driver of the running client.
    void start(std::int64_t gift) {
        c.server().srv().store().setBalances(c.playerId(), 0, 100, gift);
        ASSERT_TRUE(c.startClient());
        tour = std::make_unique<EconomyTour>(c.ui(), [this](const std::string&, double s, const std::function<bool()>& done) {
            return c.runUntil(done, s);
        });
    }
    // Searches the open shop's list afresh on every call, so it can serve as a polling condition.
    // Null means that no active row carries `code`; the shop popup must already be shown, since
    // its pointer is used unchecked.
    engine::GameObject* fishRow(int code) {
        auto* shop = c.ui().shownPopup("ShopPopup")->getComponent<ShopPopup>();
        for (const auto& child : shop->collectTrans->children())
            if (auto* row = child->getComponent<ShopFishItem>(); row && row->fishCode == code && child->activeSelf()) return child.get();
        return nullptr;
    }
    // Opens the shop's fish list and taps the buy button of fish `code`.
    void tapBuy(int code) {
        ASSERT_TRUE(c.tapObject("ShopBtn"));
        ASSERT_TRUE(c.tapIn("ShopPopup", "box/tabs/collectTab"));
        // The row has to exist before the next wait, whose condition dereferences fishRow(). That
        // second wait then repeats the tap until the driver accepts it.
        ASSERT_TRUE(c.runUntil([&] { return fishRow(code) != nullptr; }, 3));
        ASSERT_TRUE(c.runUntil([&] { return c.ui().tap(*fishRow(code)->find("buyBtn")); }, 3));
        c.frames(2);
    }
};

TEST_F(ShopRules, OneCoinShortAsksNothingAndTheExactPriceBuys) {
    start(499);  // fish 1 costs 500
    tapBuy(1);
    EXPECT_EQ(c.confirmBox(), Global::localize("EMPTY_GIFT"));
    EXPECT_EQ(c.gift(), 499);
    // The count covers the whole table, so a row stored for any player would fail here.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM items_owned"), 0);

    // The client is already signed in, so its own balance is set together with the stored one. The
    // shop is still open from the refused attempt, which is why the row can be tapped without
    // tapBuy().
    c.server().srv().store().setBalances(c.playerId(), 0, 100, 500);
    UserMenuData::GCoin = 500;
    ASSERT_TRUE(c.runUntil([&] { return c.ui().tap(*fishRow(1)->find("buyBtn")); }, 3));
    c.frames(2);
    EXPECT_EQ(c.confirmBox(), Global::formatText(Global::localize("SHOP_BUY_Q"), {Global::localize("SHOP_TAP_FISH")}));
    // 500 - 500 leaves 0. Waiting for the client's balance to change comes before the database
    // checks, because the purchase needs a server round trip.
    ASSERT_TRUE(c.runUntil([] { return UserMenuData::GCoin == 0; }, 10));
    EXPECT_EQ(c.gift(), 0);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM items_owned WHERE kind='fish'"), 1);
    EXPECT_FALSE(c.popupShown("LoadingPopup"));
}

TEST_F(ShopRules, AChargeQuestionHidesTheTabsUntilTheShopButtonOpensTheShop) {
    start(0);
    UserMenuData::adsCount = 5;  // no free credit left: the question leads to the shop
    Global::shopOpen();
    c.frames(2);
    ASSERT_TRUE(c.popupShown("ShopPopup"));
    // The popup is shown while its tabs cannot be found, and it must be closed before the lobby
    // button opens it again. Finding the tabs after that shows the hiding does not stick to the
    // next opening.
    EXPECT_EQ(c.ui().inPopup("ShopPopup", "box/tabs"), nullptr);
    ASSERT_TRUE(c.tapIn("ShopPopup", "box/closeBtn"));
    ASSERT_TRUE(c.tapObject("ShopBtn"));
    EXPECT_NE(c.ui().inPopup("ShopPopup", "box/tabs"), nullptr);
}

TEST_F(ShopRules, AStoreFishTheStoreCannotSellSaysSoAndLeavesNoBusyBox) {
    start(100000);
    // Giving the loaded fish record a store code turns fish 2 into a store-sold item for this
    // test.
    Global::gItemFishData.find(2)->inappCode = "brinewick.fish.two";
    tapBuy(2);
    // The boxes come one after the other: the purchase question has to be confirmed before the
    // store's refusal can appear. The unchanged balance below shows that no coins were charged in
    // its place.
    c.confirmBox();  // "SHOP_BUY_Q"
    EXPECT_EQ(c.confirmBox(), Global::localize("STORE_NOT_READY"));
    EXPECT_FALSE(c.popupShown("LoadingPopup"));
    EXPECT_EQ(c.gift(), 100000);
}

TEST_F(ShopRules, CardsShowFaceUpWhereHeld) {
    // The cards are stored before sign-in, so the collection already holds them when the client
    // opens it.
    for (int n : {1, 5, 13}) c.server().srv().store().addCard(c.playerId(), 1, n);
    start(0);
    ASSERT_TRUE(tour->viewCards());
    auto* cards = c.ui().shownPopup("CollectPopUp")->getComponent<CollectPopup>();
    std::vector<std::string> faces;
    // Inactive children are skipped, which leaves the 13 cards of the shown type in list order.
    // That order matters below, where faces[n - 1] is taken as card n: card 5 must show "s5" and
    // card 2 "card_back".
    for (const auto& child : cards->collectParent->children())
        if (child->activeSelf()) faces.push_back(child->getComponent<CollectItem>()->pictureName);
    ASSERT_EQ(faces.size(), 13u);
    for (int n = 1; n <= 13; ++n)
        EXPECT_EQ(faces[n - 1], (n == 1 || n == 5 || n == 13) ? "s" + std::to_string(n) : "card_back") << n;
    // Three cards are not a suit: nothing is sent.
    ASSERT_TRUE(c.tapIn("CollectPopUp", "box/rewardBtn"));
    EXPECT_EQ(c.confirmBox(), Global::localize("NOT_ALL_COLLECTION"));
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM collect_claims"), 0);
}

// Days are whole 24-hour periods: from 10:00:00 on the 1st to 09:59:59 on the 3rd is one second
// short of two days and counts as 1. The class is days / upgradeTime capped at upgradeMax, so 60 /
// 2 = 30 becomes 3. A date that cannot be read counts as 0 days.
TEST(FishGrowth, ClassLimitAndSaleValueFollowTheDaysInTheAquarium) {
    ItemFishData rec;
    rec.upgradeCoin = 50;
    rec.upgradeTime = 2;
    rec.upgradeMax = 3;
    struct Case {
        const char* from;
        const char* to;
        std::int64_t days;
        int level;
    } cases[] = {
        {"2026-12-01 10:00:00", "2026-12-01 23:59:59", 0, 0}, {"2026-12-01 10:00:00", "2026-12-03 09:59:59", 1, 0},
        {"2026-12-01 10:00:00", "2026-12-03 10:00:00", 2, 1}, {"2026-02-27 00:00:00", "2026-03-01 00:00:00", 2, 1},
        {"2026-12-01 00:00:00", "2027-01-30 00:00:00", 60, 3}, {"garbage", "2026-12-01 00:00:00", 0, 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(InvenFishItem::daysBetween(k.from, k.to), k.days) << k.from << " " << k.to;
        EXPECT_EQ(InvenFishItem::levelAfter(rec, k.days), k.level) << k.from;
    }
    // A growth time of zero must give class 0, however many days pass, and not end in a division
    // by zero.
    rec.upgradeTime = 0;  // never grows
    EXPECT_EQ(InvenFishItem::levelAfter(rec, 400), 0);
    EXPECT_EQ(InvenFishItem::saleText(rec, 1234), "ⓒ 1,234");
    rec.sellType = 1;
    EXPECT_EQ(InvenFishItem::saleText(rec, 1234), "ⓖ 1,234");
}

}  // namespace
