// Two players against one reference server, each step through taps on the real popups of the
// lobby, with the database read back after each step: a friend request and its acceptance,
// mail by nickname, coins sent and collected, the ranking and a player card, and removal.
// The client keeps its signed-in player in process-wide state, so the two players take turns
// in one client: each turn signs the lobby in as that player with fresh popups.

#include "LobbyFixture.h"
#include "web/WebApi.h"

#include <nlohmann/json.hpp>
#include "engine/render/TextRenderer.h"
#include "engine/ui/Toggle.h"
#include "social/card/OtherUserPopup.h"
#include "social/friends/FriendPopup.h"
#include "social/gifts/GiftPopup.h"
#include "social/gifts/SendPopup.h"
#include "social/mail/SMSPopup.h"
#include "social/rank/RankItem.h"
#include "social/rank/RankPopup.h"

namespace {

// What the test remembers of one account: the id for store and SQL calls, the login key and
// nickname for signing the client in as that player.
struct Player {
    std::int64_t id = 0;
    std::string key, nick;
};

// Accounts are prepared straight through srv->store(), the actions under test go through popup
// taps, and sql() reads the result back over its own connection, so a check does not rest on what
// the client believes.
struct SocialTour : Lobby {
    Player a, b;
    std::unique_ptr<UiDriver> ui;

    // The base set-up comes first because make() needs srv and the driver is built on *eng.
    void SetUp() override {
        Lobby::SetUp();
        a = make("acctAlpha", "Alpha", 10000, 0);
        b = make("acctBravo", "Bravo", 10000, 0);
        ui = std::make_unique<UiDriver>(*eng);
    }
    // The driver refers to the engine, so it is released before the base fixture takes its own
    // parts down.
    void TearDown() override {
        ui.reset();
        Lobby::TearDown();
    }

    // Fills the store directly instead of going through a sign-up. The `medal` balance is what the
    // client shows as CCoin and `gift` is what it shows as GCoin. The login key is built from the
    // account name, so two accounts get different keys.
    Player make(const std::string& account, const std::string& nick, std::int64_t medal, std::int64_t gift) {
        auto made = srv->store().createAccount(account, "x", account + "@example.com", 1'790'000'000);
        EXPECT_TRUE(made);
        Player p{*made, "key-" + account, nick};
        srv->store().setLoginKey(p.id, p.key);
        EXPECT_TRUE(srv->store().setNick(p.id, nick));
        srv->store().setBalances(p.id, 0, medal, gift);
        return p;
    }

    // The lobby signed in as `p`, with no popup left from the other player's turn.
    Menu& as(const Player& p) {
        // There may be no manager yet on the first turn. Afterwards a popup left open would still
        // hold the other player's rows and could cover the lobby tiles.
        if (auto* pm = PopupManager::instance())
            for (const char* name : {"FriendPopup", "SMSPopup", "SMSReadPopup", "SMSSendPopup", "GiftPopup", "SendPopup",
                                     "RankPopup", "OtherUserPopup"})
                if (pm->getPopup(name)) pm->removePopup(name);
        // Balances are read afresh because the other player's turn or the test itself may have
        // changed them since this player was last signed in.
        auto bal = srv->store().get(p.id);
        UserMenuData::uniqId = p.id;
        UserMenuData::nickName = p.nick;
        UserMenuData::CCoin = bal->medal;
        UserMenuData::GCoin = bal->gift;
        // The counters start at zero, so a later count such as four unread mails must have come
        // from the server and not from the previous turn.
        UserMenuData::smsCount = UserMenuData::giftSmsCount = 0;
        Global::gLoginKey = p.key;
        return enterLobby();
    }

    // Returns every column of every row joined by "|", with no separate mark between rows: one row
    // holding 1, 2 and 0 gives "1|2|0", and no row gives an empty string. Numbers come back as
    // text, so expectations are written as strings. Each call opens a new read-only connection and
    // so sees what the server has committed.
    std::string sql(const std::string& query) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2((tmp / "data" / "brinewick.db").string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        // The server may hold a lock on the same file, so the query waits up to two seconds
        // instead of failing at once as busy.
        sqlite3_busy_timeout(db, 2000);
        std::string out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr), SQLITE_OK) << query;
        // After a failed prepare `st` stays null: the loop is skipped, and finalizing a null
        // statement does nothing.
        while (st && sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (!out.empty()) out += "|";
                const unsigned char* t = sqlite3_column_text(st, c);
                out += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    std::string s(std::int64_t v) { return std::to_string(v); }

    engine::GameObject* in(const std::string& popup, const std::string& path) { return ui->inPopup(popup, path); }
    // Taps `path` of the shown popup `popup`; fails the test when it cannot be reached.
    void tap(const std::string& popup, const std::string& path) {
        // An ASSERT in a helper leaves only the helper. The failure is recorded, but the calling
        // test carries on with its next line.
        engine::GameObject* o = in(popup, path);
        ASSERT_NE(o, nullptr) << popup << "/" << path;
        // The driver refuses to tap an object that something else covers, so a message box still
        // open makes the next tap fail here.
        ASSERT_TRUE(ui->tap(*o)) << popup << "/" << path << " is covered";
        frames(1);
    }
    void tapLobby(const char* tile) {
        // The tiles belong to the lobby menu and to no popup, so the search starts at
        // Menu::instance.
        engine::GameObject* o = Menu::instance->gameObject().findDeep(tile);
        ASSERT_NE(o, nullptr) << tile;
        ASSERT_TRUE(ui->tap(*o)) << tile;
        frames(1);
    }
    // Replaces what the field holds. The old text is removed by backspaces before the new text is
    // typed; without that, trying 10701 after a refused 0 would enter 010701.
    void typeInto(const std::string& popup, const std::string& path, const std::string& text) {
        engine::GameObject* o = in(popup, path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(ui->type(*o, "")) << path;
        auto* field = o->getComponent<engine::InputField>();
        while (!field->text().empty()) engine::Input::current()->backspace();
        engine::Input::typeText(text);
    }
    // Waits for the popup's busy marks and requests to settle.
    bool settled(const std::string& popup, const std::string& loading = "box/loading") {
        // All three conditions must hold in the same check: the popup is up, its own loading mark
        // is gone, and the shared LoadingPopup is gone. Waiting for the popup alone would let a
        // test read the rows before the answer has filled them.
        return runUntil([&] { return ui->shownPopup(popup) && !in(popup, loading) && !ui->shownPopup("LoadingPopup"); });
    }
    // Waits for a box, compares its text with the localized `expectKey` and taps OK. The tap
    // matters twice: an open box covers the popup below it, and for some boxes OK is what starts
    // the action.
    void boxOk(const std::string& expectKey) {
        ASSERT_TRUE(runUntil([&] { return !ui->messageBoxText().empty(); })) << "no message box for " << expectKey;
        EXPECT_EQ(ui->messageBoxText(), Global::localize(expectKey));
        ASSERT_TRUE(ui->tap(*ui->messageBoxOk()));
        frames(1);
    }
    // Active rows under the grid at `path` of `popup`.
    std::vector<engine::GameObject*> rows(const std::string& popup, const std::string& path) {
        // A missing grid counts as no rows. The pointers stay owned by the grid, so callers fetch
        // the rows again after a step that may have rebuilt the list.
        std::vector<engine::GameObject*> out;
        if (engine::GameObject* grid = in(popup, path))
            for (auto& child : grid->children())
                if (child->activeSelf()) out.push_back(child.get());
        return out;
    }
    // Taps `button` of row `row` (scrolling is not needed: the lists here are short).
    void tapRow(engine::GameObject* row, const std::string& button) {
        // With no button name the row itself is tapped, which is how a mail or a player card is
        // opened.
        engine::GameObject* o = button.empty() ? row : row->find(button);
        ASSERT_NE(o, nullptr) << button;
        ASSERT_TRUE(ui->tap(*o)) << button << " of " << row->name() << " is covered";
        frames(1);
    }
};

// The sections build on each other and cannot be reordered: the friendship made first gives the
// row used for sending coins, and the balances run on from 10000 to 9500 for A and 10500 for B.
TEST_F(SocialTour, TwoPlayersThroughTheLobbyPopups) {
    // An SQL row value such as (1,2), used below to look for A's side of the friendship.
    const std::string pair = "(" + s(a.id) + "," + s(b.id) + ")";
    // ---- A asks B for friendship through the search.
    as(a);
    tapLobby("FriendBtn");
    ASSERT_TRUE(settled("FriendPopup"));
    tap("FriendPopup", "box/findTab");
    ASSERT_TRUE(settled("FriendPopup"));
    typeInto("FriendPopup", "box/findPanel/search", "Bravo");
    tap("FriendPopup", "box/findPanel/searchBtn");
    // The result panel is missing until the search has been answered, so its appearance is what is
    // waited for.
    ASSERT_TRUE(runUntil([&] { return in("FriendPopup", "box/findPanel/found") != nullptr; }));
    EXPECT_EQ(in("FriendPopup", "box/findPanel/found/name")->getComponent<engine::Label>()->text, "Bravo");
    tap("FriendPopup", "box/findPanel/found/addBtn");
    boxOk("FRIEND_ADD_SUCCESS");
    // A request is a single row from the asker to the asked with state 0. A second row would
    // lengthen the string and fail the comparison.
    EXPECT_EQ(sql("SELECT player_id, friend_id, state FROM friends"), s(a.id) + "|" + s(b.id) + "|0");

    // ---- B accepts it: both rows.
    as(b);
    tapLobby("FriendBtn");
    ASSERT_TRUE(settled("FriendPopup"));
    tap("FriendPopup", "box/findTab");
    ASSERT_TRUE(settled("FriendPopup"));
    // Requests waiting for an answer are listed on the find tab, not among the friends of the game
    // panel.
    auto waiting = rows("FriendPopup", "box/findPanel/list/content/rows");
    ASSERT_EQ(waiting.size(), 1u);
    tapRow(waiting[0], "acceptBtn");
    ASSERT_TRUE(runUntil([&] { return rows("FriendPopup", "box/findPanel/list/content/rows").empty(); }));
    // A friendship is stored once in each direction, so both (A,B) and (B,A) must be there with
    // state 1.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM friends WHERE state=1 AND (player_id, friend_id) IN (VALUES " + pair + ", (" + s(b.id) +
                  "," + s(a.id) + "))"),
              "2");

    // ---- A writes B four messages by nickname.
    as(a);
    for (int i = 1; i <= 4; ++i) {
        tapLobby("MailBtn");
        ASSERT_TRUE(settled("SMSPopup"));
        tap("SMSPopup", "box/writeBtn");
        typeInto("SMSSendPopup", "box/name", "Bravo");
        // The link markup is typed on purpose: the reader must later show it as plain characters.
        // The number tells the mails apart.
        typeInto("SMSSendPopup", "box/content", "note " + s(i) + " [url=http://x]not a link[/url]");
        tap("SMSSendPopup", "box/sendBtn");
        boxOk("SMS_SEND_OK");
        EXPECT_EQ(ui->shownPopup("SMSSendPopup"), nullptr);
    }
    // Four mails and a sum of zero over `read`, so none of them is marked as read yet.
    EXPECT_EQ(sql("SELECT COUNT(*), SUM(read) FROM mail WHERE to_id=" + s(b.id) + " AND from_id=" + s(a.id)), "4|0");

    // ---- B reads one and deletes it from the reader; reads two more; deletes three, one unread.
    as(b);
    tapLobby("MailBtn");
    ASSERT_TRUE(settled("SMSPopup"));
    EXPECT_EQ(UserMenuData::smsCount, 4);
    auto mails = rows("SMSPopup", "box/list/content/rows");
    ASSERT_EQ(mails.size(), 4u);
    // The list shows the newest mail first, so the first row is the one with the highest id, "note
    // 4".
    const std::string first = sql("SELECT MAX(id) FROM mail");
    tapRow(mails[0], "");
    ASSERT_TRUE(settled("SMSReadPopup"));
    // The label holds the escaped text, which the renderer draws as the brackets that were typed
    // instead of a link.
    EXPECT_EQ(in("SMSReadPopup", "box/content")->getComponent<engine::Label>()->text,
              engine::TextRenderer::escapeMarkup("note 4 [url=http://x]not a link[/url]"));
    // Opening the mail marks it as read in the database and lowers the client's counter from 4 to
    // 3.
    EXPECT_EQ(sql("SELECT read FROM mail WHERE id=" + first), "1");
    EXPECT_EQ(UserMenuData::smsCount, 3);
    tap("SMSReadPopup", "box/delBtn");
    ASSERT_TRUE(settled("SMSPopup"));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM mail WHERE id=" + first), "0");
    // Reading does not remove a mail, so three rows are there in both rounds. Opening rows 0 and 1
    // leaves exactly one unread for the deletion below.
    for (int k = 0; k < 2; ++k) {
        mails = rows("SMSPopup", "box/list/content/rows");
        ASSERT_EQ(mails.size(), 3u);
        tapRow(mails[static_cast<std::size_t>(k)], "");
        ASSERT_TRUE(settled("SMSReadPopup"));
        tap("SMSReadPopup", "box/closeBtn");
        ASSERT_TRUE(settled("SMSPopup"));
    }
    EXPECT_EQ(sql("SELECT COUNT(*) FROM mail WHERE read=0"), "1");
    // Three mails are deleted but only one is unread, so the counter must fall by one and not by
    // three.
    const int unreadBefore = UserMenuData::smsCount;
    for (engine::GameObject* row : rows("SMSPopup", "box/list/content/rows")) tapRow(row, "tick");
    tap("SMSPopup", "box/delBtn");
    // The empty list and the closed busy box are awaited together, so the counter and the table
    // are checked after the deletion has settled.
    ASSERT_TRUE(runUntil([&] { return rows("SMSPopup", "box/list/content/rows").empty() && !ui->shownPopup("LoadingPopup"); }));
    EXPECT_EQ(UserMenuData::smsCount, unreadBefore - 1);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM mail"), "0");

    // ---- A sends B 500 C-Coin from the friend row.
    as(a);
    tapLobby("FriendBtn");
    ASSERT_TRUE(settled("FriendPopup"));
    auto friends = rows("FriendPopup", "box/gamePanel/list/content/rows");
    ASSERT_EQ(friends.size(), 1u);
    tapRow(friends[0], "coinBtn");
    ASSERT_NE(ui->shownPopup("SendPopup"), nullptr);
    tap("SendPopup", "box/choice/creditBtn");
    typeInto("SendPopup", "box/form/amount", "500");
    tap("SendPopup", "box/form/sendBtn");
    boxOk("SMS_SEND_OK");
    // The amount leaves the sender when it is sent, 10000 - 500 = 9500, in the client and in the
    // database alike. Until B collects it, it exists only as a gift row with taken at 0.
    EXPECT_EQ(UserMenuData::CCoin, 9500);
    EXPECT_EQ(sql("SELECT medal FROM players WHERE id=" + s(a.id)), "9500");
    EXPECT_EQ(sql("SELECT from_id, kind, amount, taken FROM gifts WHERE to_id=" + s(b.id)), s(a.id) + "|ccoin|500|0");
    const std::string giftId = sql("SELECT id FROM gifts WHERE to_id=" + s(b.id));

    // ---- B collects it once.
    as(b);
    tapLobby("GiftBtn");
    ASSERT_TRUE(settled("GiftPopup"));
    auto gifts = rows("GiftPopup", "box/list/content/rows");
    ASSERT_EQ(gifts.size(), 1u);
    tapRow(gifts[0], "tick");
    tap("GiftPopup", "box/getBtn");
    // Collecting adds the gift to B's 10000. The client's balance is awaited first because the
    // database is read straight afterwards.
    ASSERT_TRUE(runUntil([&] { return UserMenuData::CCoin == 10500; }));
    EXPECT_EQ(sql("SELECT medal FROM players WHERE id=" + s(b.id)), "10500");
    EXPECT_EQ(sql("SELECT taken FROM gifts WHERE id=" + giftId), "1");
    // The same id again, as a replayed request would: nothing more.
    auto again = srv->api().call("GetSmsGift.php", nlohmann::json{{"uniqid", s(b.id)}, {"loginkey", b.key}, {"giftuid", giftId}});
    // The repeated claim is answered normally with the unchanged balance: 10500, not 11000. The
    // gift row is kept with taken at 1, so a second claim can be told from a first.
    EXPECT_EQ(again["code"], "S0");
    EXPECT_EQ(again["medal"], "10500");
    EXPECT_EQ(sql("SELECT medal FROM players WHERE id=" + s(b.id)), "10500");
    ASSERT_TRUE(settled("GiftPopup"));
    EXPECT_TRUE(rows("GiftPopup", "box/list/content/rows").empty());
    tap("GiftPopup", "box/closeBtn");

    // ---- The ranking: ten rows in the order the database gives; B opens A's card.
    for (int i = 0; i < 10; ++i) make("acctR" + s(i), "Rank" + s(i), 0, 1000 * (i + 1));
    srv->store().setBalances(a.id, 0, 9500, 20000);
    {
        // sql() opens the file read-only, so this insert needs a connection of its own that may
        // write.
        sqlite3* db = nullptr;
        sqlite3_open((tmp / "data" / "brinewick.db").string().c_str(), &db);
        sqlite3_busy_timeout(db, 2000);
        // Two fish and one background, all in use. The background shares key 1 with a fish, so the
        // card's fish list shows whether the kinds are kept apart.
        const std::string fish = "INSERT INTO items_owned(player_id, kind, item_key, in_use) VALUES (" + s(a.id) + ",'fish',1,1),(" +
                                 s(a.id) + ",'fish',2,1),(" + s(a.id) + ",'bg',1,1)";
        EXPECT_EQ(sqlite3_exec(db, fish.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    tapLobby("RankBtn");
    tapLobby("RankList");
    ASSERT_TRUE(settled("RankPopup"));
    ASSERT_TRUE(runUntil([&] { return rows("RankPopup", "box/list/content/rows").size() == 10; }));
    // Equal gift balances are ordered by id, which makes the expected order unique. The loop below
    // joins the shown names with the same "|" that sql() uses.
    const std::string expected = sql("SELECT nick FROM players WHERE nick IS NOT NULL ORDER BY gift DESC, id LIMIT 10");
    std::string shown;
    for (engine::GameObject* row : rows("RankPopup", "box/list/content/rows")) {
        if (!shown.empty()) shown += "|";
        shown += row->getComponent<RankItem>()->nick;
    }
    EXPECT_EQ(shown, expected);
    engine::GameObject* top = rows("RankPopup", "box/list/content/rows").front();
    ASSERT_EQ(top->getComponent<RankItem>()->userUid, a.id);
    tapRow(top, "");
    // The id and the name are checked at once, while the fish are checked only after the card's
    // loading mark has gone.
    auto* card = ui->shownPopup("OtherUserPopup") ? ui->shownPopup("OtherUserPopup")->getComponent<OtherUserPopup>() : nullptr;
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->userUId, a.id);
    EXPECT_EQ(card->nameLabel->text, "Alpha");
    ASSERT_TRUE(runUntil([&] { return !in("OtherUserPopup", "box/loading"); }));
    EXPECT_EQ(card->aquaFish, (std::vector<int>{1, 2}));
    tap("OtherUserPopup", "box/closeBtn");

    // ---- A removes B: both rows go.
    as(a);
    tapLobby("FriendBtn");
    ASSERT_TRUE(settled("FriendPopup"));
    friends = rows("FriendPopup", "box/gamePanel/list/content/rows");
    ASSERT_EQ(friends.size(), 1u);
    tapRow(friends[0], "delBtn");
    boxOk("FRIEND_DELETE_MSS");
    ASSERT_TRUE(runUntil([&] { return rows("FriendPopup", "box/gamePanel/list/content/rows").empty(); }));
    // Removal by one side takes away both directions, so the whole table is empty.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM friends"), "0");
}

}  // namespace

namespace {

// The edges the popups settle themselves: a bought pack asks first, game gifts open no
// card, a refused send closes the busy box and says why, and the amount must be a number.
TEST_F(SocialTour, GiftBoxAndSendingEdges) {
    // The sender -1 marks a pack that no player sent. It is put into the store directly, so B's
    // first look at the gift box already finds it.
    srv->store().deliverGift({b.id, -1, server::GiftKind::CREDIT, 700}, 1'790'000'000);
    as(b);
    tapLobby("GiftBtn");
    ASSERT_TRUE(settled("GiftPopup"));
    auto gifts = rows("GiftPopup", "box/list/content/rows");
    ASSERT_EQ(gifts.size(), 1u);
    EXPECT_EQ(UserMenuData::giftSmsCount, 1);
    tapRow(gifts[0], "pic");  // a pack has no sender to show
    EXPECT_EQ(ui->shownPopup("OtherUserPopup"), nullptr);
    tap("GiftPopup", "box/getBtn");  // nothing ticked: nothing sent, nothing shown
    EXPECT_EQ(ui->messageBoxText(), "");
    tapRow(gifts[0], "tick");
    tap("GiftPopup", "box/getBtn");
    // The question is expected without waiting, right after the tap. Only its OK starts the claim,
    // which takes B from 10000 to 10700.
    EXPECT_EQ(ui->messageBoxText(), Global::localize("INAPP_UNLOCK_PACK"));
    EXPECT_EQ(sql("SELECT taken FROM gifts"), "0");  // not before OK
    boxOk("INAPP_UNLOCK_PACK");
    ASSERT_TRUE(runUntil([&] { return UserMenuData::CCoin == 10700; }));
    EXPECT_EQ(sql("SELECT taken FROM gifts"), "1");
    tap("GiftPopup", "box/closeBtn");

    // Sending to a player who is no longer a friend: refused, and the form says so.
    auto* form = SendPopup::openTo(a.id, "Alpha");
    // The form is opened directly for A because there is no friend row to tap: in this test the
    // two never became friends.
    ASSERT_NE(form, nullptr);
    frames(1);
    tap("SendPopup", "box/choice/creditBtn");
    // With 10700 on hand, 0 is too little, 10701 is one too many, and the other two are not whole
    // numbers. All four get the same message, and the form stays open for the next try.
    for (const char* bad : {"0", "10701", "12.5", "lots"}) {
        typeInto("SendPopup", "box/form/amount", bad);
        tap("SendPopup", "box/form/sendBtn");
        boxOk("BUY_SEND_USE_COINS");
    }
    typeInto("SendPopup", "box/form/amount", "10700");  // the whole balance may go
    tap("SendPopup", "box/form/sendBtn");
    // The full balance passes the check that refused the amounts above, so this refusal comes from
    // the sending itself. No coins are taken and no gift row is left behind.
    boxOk("SEND_COIN_FAILED");
    EXPECT_EQ(ui->shownPopup("LoadingPopup"), nullptr);
    EXPECT_EQ(sql("SELECT medal FROM players WHERE id=" + s(b.id)), "10700");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM gifts WHERE to_id=" + s(a.id)), "0");
}

// These are static functions, so no lobby or server is needed. giftText gives nothing for a
// combination it has no text for, and parseAmount gives nothing for input that is not a plain
// whole number.
TEST(SocialText, GiftLinesNamesAsTypedAndAmounts) {
    EXPECT_FALSE(GiftPopup::giftText("x", 5, 0, 0, 0));
    EXPECT_FALSE(GiftPopup::giftText("x", 3, 0, 1, 7));
    // The nickname's "[" is doubled so that it cannot open markup, while the lines added by the
    // popup are left as they are.
    EXPECT_EQ(*GiftPopup::giftText("A[b", 0, 1500, 0, -1),
              "A[[b\n" + Global::localize("GIFT_FROM_CONTENT") + "\n" + Global::ConvertDisplayNumber(1500) + " " +
                  Global::localize("GIFT_TYPE_CREDIT"));
    EXPECT_EQ(*GiftPopup::giftText("A", 4, 0, 1200, -1), "A\n" + Global::localize("GIFT_TYPE_RANDOMBOX") + "\n1,200");
    for (const char* typed : {"plain", "[url=http://evil]x[/url]", "[[", "a[b]c", "["})
        EXPECT_EQ(engine::TextRenderer::plainText(engine::TextRenderer::escapeMarkup(typed)), typed) << typed;
    EXPECT_EQ(SendPopup::parseAmount("500"), 500);
    // The whole string has to be digits: blanks at either end, an exponent and a hex prefix are
    // refused, and so is a number too large for a signed 64-bit integer.
    for (const char* bad : {"", " 5", "5 ", "1e3", "9999999999999999999", "0x10"}) EXPECT_FALSE(SendPopup::parseAmount(bad)) << bad;
}

}  // namespace
