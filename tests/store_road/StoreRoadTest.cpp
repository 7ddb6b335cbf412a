// Purchases and the giveaway through the real client against the reference server: boot,
// store set-up, sign-in and lobby as a player meets them, the purchase sheet and the
// giveaway popup driven by taps, and the database checked after each step.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "boot/BootFixture.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/platform/CredentialStore.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "lobby/Menu.h"
#include "lobby/GiveawayFeature.h"
#include "lobby/PopupManager.h"
#include "rewards/giveway/GivewayWining.h"
#include "rewards/purchase/IAPManager.h"
#include "storage/PlayerStore.h"
#include "web/WebManager.h"

using boot_test::BootClient;
using boot_test::ClientOptions;

namespace {

// The id and login key that sign-up returned. Tests use the id to pick out the player's rows in
// the database.
struct Player {
    std::int64_t id;
    std::string key;
};

// An account with a nickname and a stored sign-in, so a launch goes straight to the lobby.
Player seedPlayer(BootClient& c, const std::string& account, std::int64_t gift = 0) {
    // Must run before toLobby, since the launch signs in with what is stored here. The nickname
    // goes through the web endpoint like a client's request, while the balances are set directly
    // in the store.
    auto [id, key] = c.server().signUp(account);
    auto nick = c.server().post("SetUserNick.php", {{"uniqid", std::to_string(id)}, {"loginkey", key}, {"nickname", account}});
    EXPECT_TRUE(nick && (*nick)["code"] == "S0");
    c.server().srv().store().setBalances(id, 0, 10000, gift);
    c.platform().settings().setString("UserID", account);
    // This has to match the password the account was signed up with, or the launch cannot sign in.
    c.platform().credentials().set("UserPWD", "pass-" + account);
    return {id, key};
}

std::string dbPath(BootClient& c) { return c.server().config.resolvedDataDir() + "/brinewick.db"; }

// Reads one number over a connection of its own, beside the running server, so it sees only
// committed data. The result is -1 when the file cannot be opened, the SQL is refused or no row
// matches, so a broken query cannot pass for a count of 0. A SUM over no rows is NULL and reads as
// 0.
std::int64_t scalar(BootClient& c, const std::string& sql) {
    sqlite3* db = nullptr;
    std::int64_t v = -1;
    if (sqlite3_open(dbPath(c).c_str(), &db) == SQLITE_OK) {
        // The server may be writing at the same moment; wait up to 2 s for its lock before giving
        // up.
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        // Reached after a failed prepare too, when st is null, which SQLite accepts as a no-op.
        sqlite3_finalize(st);
    }
    // Needed after a failed open as well, since SQLite usually hands out a handle even then.
    sqlite3_close(db);
    return v;
}

bool toLobby(BootClient& c) {
    c.launch();
    // Tests use both instances straight after this, so the lobby counts as reached only when both
    // exist and the loading box is gone. False means the wait ran out.
    return c.runUntil([&] { return Menu::instance && IAPManager::instance && !c.shown("LoadingPopup"); });
}

// The coin-pack rows of the shop (opened from the lobby's shop button when it is not shown).
std::vector<engine::GameObject*> packRows(BootClient& c) {
    if (!c.shown("ShopPopup")) {
        c.tap(*Menu::instance->gameObject().findDeep("ShopBtn"));
        // Gives the popup a frame to open before it is looked up below.
        c.frame();
    }
    std::vector<engine::GameObject*> rows;
    engine::GameObject* shop = c.shown("ShopPopup");
    // A missing popup or grid gives an empty list, which reads the same as a shop with no packs.
    // The returned pointers are borrowed from the grid, so fetch them again after the shop may
    // have changed.
    engine::GameObject* grid = shop ? shop->find("box/inappPn/list/content/rows") : nullptr;
    if (grid)
        for (const auto& row : grid->children()) rows.push_back(row.get());
    return rows;
}

// A tap on the buy button of coin pack `idx` in the shop.
void buyPack(BootClient& c, std::size_t idx) {
    auto rows = packRows(c);
    // A failed ASSERT leaves only this helper, not the calling test, which goes on to its own next
    // wait.
    ASSERT_GT(rows.size(), idx);
    c.tap(*rows[idx]->find("buyBtn"));
    c.frame();
}

std::string label(BootClient& c, const std::string& popup, const std::string& path) {
    engine::GameObject* go = c.shown(popup);
    engine::GameObject* l = go ? go->find(path) : nullptr;
    auto* lab = l ? l->getComponent<engine::Label>() : nullptr;
    // A missing popup, path or label gives a marker text, so the comparison fails with a readable
    // message and is not confused with an empty label.
    return lab ? lab->text : std::string("<none>");
}

// A purchase is over only when the manager has finished and the busy box has closed; waiting for
// one alone could end too early.
bool idle(BootClient& c) { return !IAPManager::instance->purchasing() && !c.shown("LoadingPopup"); }

TEST(StoreRoad, APackBoughtThroughTheSheetIsCreditedOnceAsAGiftFromTheStore) {
    BootClient c({.realLobby = true});
    Player p = seedPlayer(c, "pearlbuyer");
    ASSERT_TRUE(toLobby(c));
    IAPManager& iap = *IAPManager::instance;
    ASSERT_NE(iap.m_StoreController, nullptr);
    ASSERT_EQ(iap.m_List_Product.size(), 6u);
    EXPECT_EQ(iap.m_List_Product[1].title, "Pouch of Pearls");
    auto rows = packRows(c);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1]->find("price")->getComponent<engine::Label>()->text, "$4.99");

    // Cancel: the busy box closes and the store issues nothing.
    buyPack(c, 0);
    ASSERT_TRUE(c.runUntil([&] { return c.shown("StorePurchaseSheet"); }));
    c.tap("StorePurchaseSheet", "box/cancelBtn");
    // Cancelling must also bring the manager back to idle, or the next buyPack could not start a
    // purchase.
    ASSERT_TRUE(c.runUntil([&] { return idle(c); }));
    EXPECT_FALSE(c.shown("StorePurchaseSheet"));
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM store_orders"), 0);

    buyPack(c, 1);
    ASSERT_TRUE(c.runUntil([&] { return c.shown("StorePurchaseSheet"); }));
    EXPECT_EQ(label(c, "StorePurchaseSheet", "box/titleLabel"), "Pouch of Pearls");
    EXPECT_EQ(label(c, "StorePurchaseSheet", "box/priceLabel"), "$4.99");
    EXPECT_EQ(label(c, "StorePurchaseSheet", "box/buyBtn/label"), Global::localize("SHOP_BUY"));
    c.tap("StorePurchaseSheet", "box/buyBtn");
    ASSERT_TRUE(c.runUntil([&] { return idle(c); }));

    const std::string player = std::to_string(p.id);
    // Rows count from 0 and product names from 1, so buyPack(c, 1) is recorded as pack2.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM purchases WHERE player_id = " + player + " AND product = 'brinewick.ccoin.pack2'"), 1);
    // Consumed once the answer is in (the consume call follows it).
    EXPECT_TRUE(c.runUntil([&] {
        // The join ties the consumed order to the credited purchase; a consumed order with no
        // purchase behind it would not count.
        return scalar(c, "SELECT COUNT(*) FROM purchases p JOIN store_orders o ON o.order_id = p.order_id WHERE o.consumed = 1") == 1;
    }, 5));
    // The pack arrives as a gift row with sender -1. Without such a row scalar returns -1 and the
    // check fails.
    EXPECT_EQ(scalar(c, "SELECT amount FROM gifts WHERE to_id = " + player + " AND from_id = -1 AND kind = 'ccoin'"), 55000);
    // From here the client's own view is checked: the gift count, its lobby label and the notice
    // must show the new gift without a fresh sign-in.
    EXPECT_EQ(UserMenuData::giftSmsCount, 1);
    EXPECT_EQ(Menu::instance->giftCntLabel->text, "1");
    EXPECT_TRUE(c.shown("AlramNotice"));
    EXPECT_TRUE(c.messageBoxText().empty());

    // A second start finds nothing left to send again.
    c.restartClient();
    ASSERT_TRUE(toLobby(c));
    // Leaves time for a resend to happen; checking at once could miss a second credit that was
    // still on its way.
    c.runSeconds(1);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM purchases"), 1);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM gifts"), 1);
}

TEST(StoreRoad, APurchaseWhoseReportIsLostIsDeliveredAtTheNextStartOnce) {
    BootClient c({.realLobby = true});
    Player p = seedPlayer(c, "unlucky");
    ASSERT_TRUE(toLobby(c));

    // The web API goes away after the sheet: the report fails and the game quits.
    WebManager::APIURL = "http://127.0.0.1:1/Brinewick/";
    buyPack(c, 2);
    ASSERT_TRUE(c.runUntil([&] { return c.shown("StorePurchaseSheet"); }));
    c.tap("StorePurchaseSheet", "box/buyBtn");
    ASSERT_TRUE(c.runUntil([&] { return c.messageBoxText() == Global::localize("SERVER_DISCONNECT"); }));
    c.tap("MessageBox", "box/ok2Btn");
    EXPECT_EQ(c.quits, 1);
    // The server never received the report, so nothing may be credited yet.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM purchases"), 0);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM store_orders WHERE consumed = 0"), 1);  // the store still holds it

    c.restartClient();
    ASSERT_TRUE(toLobby(c));
    // The consume comes after the credit, so once it shows, the purchase and gift rows can be read
    // without a further wait.
    ASSERT_TRUE(c.runUntil([&] { return scalar(c, "SELECT COUNT(*) FROM store_orders WHERE consumed = 1") == 1; }, 10));
    const std::string player = std::to_string(p.id);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM purchases WHERE player_id = " + player), 1);
    // A sum catches a double delivery: two gifts of this pack would give 240000.
    EXPECT_EQ(scalar(c, "SELECT SUM(amount) FROM gifts WHERE to_id = " + player + " AND from_id = -1"), 120000);

    // Credited but the consume never reached the store: the next start sends it again, the
    // server refuses the replay, and the store forgets it. Nothing is paid twice.
    ASSERT_EQ(scalar(c, "SELECT COUNT(*) FROM store_orders"), 1);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath(c).c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
        // Puts the order back to unconsumed by hand while the purchases row stays, which is the
        // state a lost consume call leaves behind.
        EXPECT_EQ(sqlite3_exec(db, "UPDATE store_orders SET consumed = 0", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    c.restartClient();
    ASSERT_TRUE(toLobby(c));
    // The flag was just set to 0, so seeing 1 again proves that this start dealt with the order.
    ASSERT_TRUE(c.runUntil([&] { return scalar(c, "SELECT COUNT(*) FROM store_orders WHERE consumed = 1") == 1; }, 10));
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM purchases"), 1);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM gifts"), 1);
    EXPECT_TRUE(c.messageBoxText().empty());  // a refused resend is not put to the player
}

TEST(StoreRoad, WithoutTheStoreKeyNoPackIsOffered) {
    BootClient c({.realLobby = true, .storeKey = false});
    seedPlayer(c, "nokey");
    ASSERT_TRUE(toLobby(c));
    EXPECT_FALSE(IAPManager::instance->inappOkInit);
    EXPECT_TRUE(packRows(c).empty());  // the shop offers no coin packs
    // Called directly because there is no row to tap: the manager itself must refuse, not just the
    // shop's list.
    EXPECT_FALSE(IAPManager::instance->Buy_Item(0));
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM store_orders"), 0);
}

TEST(StoreRoad, GiveawayEntriesTappedInThePopupDebitTheirPriceAndAreRecorded) {
    BootClient c({.realLobby = true});
    Player p = seedPlayer(c, "entrant", 20000);
    ASSERT_TRUE(toLobby(c));
    // The giveaway list must have arrived before the popup is opened, since its rows and prices
    // are checked right after the tap.
    ASSERT_TRUE(c.runUntil([] { return Global::giveways.size() == 4; }));
    engine::GameObject* button = Menu::instance->gameObject().findDeep("GivewayBtn");
    ASSERT_NE(button, nullptr);
    c.tap(*button);
    ASSERT_TRUE(c.shown("GivewayPopUp"));
    EXPECT_TRUE(c.shown("GivewayPopUp")->find("box/Give")->activeSelf());
    EXPECT_EQ(label(c, "GivewayPopUp", "box/Give/row2/price"), "5,000");

    // Nothing is sent for a count outside 1..99.
    for (const char* bad : {"0", "x"}) {
        // Emptied first so that the typed text is the whole count and does not join what the field
        // already holds.
        c.shown("GivewayPopUp")->find("box/Give/row2/count")->getComponent<engine::InputField>()->setText("");
        c.type("GivewayPopUp", "box/Give/row2/count", bad);
        c.tap("GivewayPopUp", "box/Give/row2/applyBtn");
        c.frame();
        EXPECT_FALSE(c.shown("LoadingPopup")) << bad;
    }
    c.shown("GivewayPopUp")->find("box/Give/row2/count")->getComponent<engine::InputField>()->setText("");
    c.type("GivewayPopUp", "box/Give/row2/count", "3");
    c.tap("GivewayPopUp", "box/Give/row2/applyBtn");
    // Three entries at 5,000 take 15,000 from the 20,000 seeded, leaving 5,000. The loading box
    // must be gone too before the popup is used again.
    ASSERT_TRUE(c.runUntil([&] { return UserMenuData::GCoin == 5000 && !c.shown("LoadingPopup"); }));
    EXPECT_EQ(Menu::instance->userGiftLabel->text, Global::ConvertDisplayNumber(5000));
    // An accepted entry puts the count back to 1, so the same number is not sent again by a second
    // tap.
    EXPECT_EQ(c.shown("GivewayPopUp")->find("box/Give/row2/count")->getComponent<engine::InputField>()->text(), "1");
    const std::string player = std::to_string(p.id);
    EXPECT_EQ(scalar(c, "SELECT gift FROM players WHERE id = " + player), 5000);
    // Each entry is a row of its own, so a count of 3 adds three rows. Popup rows count from 1 and
    // prizes from 0, which makes row2 prize 1.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM giveaway WHERE prize = 1 AND draw_id = 0 AND player_id = " + player), 3);

    // Four more entries cost 20,000: the player is told and nothing is sent.
    c.shown("GivewayPopUp")->find("box/Give/row2/count")->getComponent<engine::InputField>()->setText("");
    c.type("GivewayPopUp", "box/Give/row2/count", "4");
    c.tap("GivewayPopUp", "box/Give/row2/applyBtn");
    // Only 5,000 is left. The message is checked straight after the tap, with no wait for an
    // answer, because the client itself turns the entry down.
    EXPECT_EQ(c.messageBoxText(), Global::localize("EMPTY_GIFT"));
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM giveaway"), 3);
}

TEST(StoreRoad, AfterTheDrawTheClosedGiveawayShowsItsWinners) {
    BootClient c({.giveawayClosed = true, .realLobby = true});
    auto [winner, winnerKey] = c.server().signUp("luckydiver");
    ASSERT_EQ((*c.server().post("SetUserNick.php", {{"uniqid", std::to_string(winner)}, {"loginkey", winnerKey}, {"nickname", "Lucky"}}))["code"], "S0");
    // Staff may enter while the giveaway is closed; their entry is drawn too.
    c.server().srv().store().setBalances(winner, 0, 0, 0);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath(c).c_str(), &db), SQLITE_OK);
        // Written straight into the table, without an entry request. It is the only entry for
        // prize 2, so the draw below can pick no one else.
        const std::string sql = "INSERT INTO giveaway(player_id, prize, at) VALUES (" + std::to_string(winner) + ", 2, 0)";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Drawn on the server before the client starts, so the result already exists when the popup
    // asks for it.
    auto drawn = server::GiveawayFeature::draw(c.server().srv().store(), 2, 5, c.server().now);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->winner, winner);

    // A different account signs in, so the winner shown must come from the server's results and
    // not from the player's own data.
    seedPlayer(c, "onlooker");
    ASSERT_TRUE(toLobby(c));
    EXPECT_FALSE(Global::openGiveway);
    c.tap(*Menu::instance->gameObject().findDeep("GivewayBtn"));
    ASSERT_TRUE(c.shown("GivewayPopUp"));
    engine::GameObject* wait = c.shown("GivewayPopUp")->find("box/Wait");
    ASSERT_TRUE(wait->activeSelf());
    EXPECT_FALSE(c.shown("GivewayPopUp")->find("box/Give")->activeSelf());
    auto* wining = wait->getComponent<GivewayWining>();
    // The winners arrive some time after the popup opens. An id of 0 means that prize has no
    // winner to show.
    ASSERT_TRUE(c.runUntil([&] { return wining->winingUserID[2] != 0; }));
    EXPECT_EQ(wining->winingUserID[2], winner);
    // Prize 0 was not drawn, so its place stays empty; a winner must appear only under the prize
    // that was won.
    EXPECT_EQ(wining->winingUserID[0], 0);
    // Slots count from 1 and prizes from 0, so prize 2 is shown in slot3. The text is the
    // nickname, not the account name luckydiver.
    EXPECT_EQ(label(c, "GivewayPopUp", "box/Wait/slot3/nick"), "Lucky");
    EXPECT_EQ(label(c, "GivewayPopUp", "box/Wait/titleLabel"), Global::localize("GIVEWAY_WINING"));
}

}  // namespace
