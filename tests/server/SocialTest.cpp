// Friends, mail, the gift box, coin sending, the ranking and player cards against the real
// server on loopback, with the database read back after each step.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ServerHarness.h"
#include "lobby/IdList.h"
#include "lobby/MailFeature.h"
#include "storage/PlayerStore.h"

namespace {

using nlohmann::json;
using testing_server::Harness;

// The two markers tell a failed request apart from an answer without a code when an expectation
// prints its value.
std::string code(const std::optional<json>& j) { return j ? j->value("code", std::string("<none>")) : "<transport>"; }

// A signed-up player with the login fields a request needs. The id is sent as decimal text.
struct Who {
    std::int64_t id = 0;
    std::string key;
    std::string nick;
    json keys() const { return json{{"uniqid", std::to_string(id)}, {"loginkey", key}}; }
    json with(json extra) const {
        json j = keys();
        // update() overwrites fields of the same name, so a value in extra wins over the player's
        // own id or key.
        j.update(extra);
        return j;
    }
};

// Every test starts with its own server and an empty set of players. Tests act through post(),
// which adds the player's login, or through h->post() when the login fields must be wrong, absent
// or named differently.
struct Social : ::testing::Test {
    std::unique_ptr<Harness> h;
    void SetUp() override { start(server::ServerConfig{}.friendLimit); }
    void start(int friendLimit) {
        // The old server and its folder go first. A second call inside a test therefore loses the
        // players made before it.
        h.reset();
        // Built without starting, because the friend limit has to be in the settings when the
        // server is created.
        h = std::make_unique<Harness>(server::ServerConfig{}, false);
        h->config.friendLimit = friendLimit;
        ASSERT_TRUE(h->start());
    }
    // Signs up "acctAlpha" for the nickname "Alpha" and then sets the nickname, which friend
    // search and mail use to find a player.
    Who player(const std::string& nick) {
        auto [id, key] = h->signUp("acct" + nick);
        Who w{id, key, nick};
        EXPECT_EQ(code(h->post("SetUserNick.php", w.with({{"nickname", nick}}))), "S0");
        return w;
    }
    std::optional<json> post(const Who& w, const std::string& endpoint, json extra = json::object()) {
        return h->post(endpoint, w.with(std::move(extra)));
    }
    // The order matters: the request leaves a waiting row, and the asked player's acceptance turns
    // it into a friendship. A failed ASSERT here leaves this helper but not the calling test.
    void befriend(const Who& a, const Who& b) {
        ASSERT_EQ(code(post(a, "RequestFriend.php", {{"fruid", std::to_string(b.id)}})), "S0");
        ASSERT_EQ(code(post(b, "AddFriend.php", {{"fruid", std::to_string(a.id)}})), "S0");
    }
    // One query's rows, each as "a|b|c", joined by ";" (on whichever backend the server uses).
    std::string rows(const std::string& sql) { return h->rows(sql); }
    // Same result as rows(); used where the query is expected to give a single row.
    std::string one(const std::string& sql) { return rows(sql); }
    // Everything the social endpoints may change.
    std::string snapshot() {
        // The fixed row order makes equal contents give equal text, so comparing the text before
        // and after a refused request shows that none of these tables changed. For players just
        // the id and the three balances are compared.
        return rows("SELECT id, medal, gift, spin FROM players ORDER BY id") + "#" +
               rows("SELECT * FROM gifts ORDER BY id") + "#" + rows("SELECT * FROM mail ORDER BY id") + "#" +
               rows("SELECT * FROM friends ORDER BY player_id, friend_id") + "#" + rows("SELECT * FROM items_owned ORDER BY id");
    }
    std::string friendRows() { return rows("SELECT player_id, friend_id, state FROM friends ORDER BY player_id, friend_id"); }
};

// The web API carries ids and amounts as decimal text, hence the short helper.
std::string s(std::int64_t v) { return std::to_string(v); }

TEST(IdList, ParsesStrictlyCapsAndDropsRepeats) {
    using server::parseIdList;
    // The second argument is the largest number of ids accepted; the order of the input is kept.
    EXPECT_EQ(*parseIdList("12,15,18", 10), (std::vector<std::int64_t>{12, 15, 18}));
    EXPECT_EQ(*parseIdList("7,7,7", 10), (std::vector<std::int64_t>{7}));
    // Covers an empty list, stray commas, spaces, signs, zero, letters and a wrong separator.
    // 9223372036854775808 is one more than a signed 64-bit number can hold, and the last entry has
    // eleven ids against a cap of ten. One bad part refuses the whole list.
    for (const char* bad : {"", ",", "1,", ",1", "1,,2", "1 ,2", " 1", "-1", "+1", "0", "a", "1;2", "99999999999999999999",
                            "9223372036854775808", "1,2,3,4,5,6,7,8,9,10,11"})
        EXPECT_FALSE(parseIdList(bad, 10)) << bad;
    // The largest signed 64-bit value still passes, and a cap of 1 admits exactly one id.
    EXPECT_EQ(parseIdList("9223372036854775807", 1)->front(), 9223372036854775807LL);
}

// Follows the friends table through its states: a request is one row from asker to asked with
// state 0, acceptance gives two rows with state 1, and a removal by one side deletes both.
TEST_F(Social, FriendRequestAcceptAndRemoveKeepBothRows) {
    Who a = player("Alpha"), b = player("Bravo");
    auto found = post(a, "FindFriend.php", {{"frname", "Bravo"}});
    ASSERT_EQ(code(found), "S0");
    EXPECT_EQ((*found)["uid"], s(b.id));
    EXPECT_EQ((*found)["nick"], "Bravo");
    EXPECT_EQ(found->size(), 4u) << found->dump();  // code, nick, uid, badgeidx and nothing else
    EXPECT_EQ(code(post(a, "FindFriend.php", {{"frname", "nobody"}})), "E2");
    // The request has an id but no login key, so it is refused with ES, unlike the E2 for a name
    // that is not found.
    EXPECT_EQ(code(h->post("FindFriend.php", {{"uniqid", s(a.id)}, {"frname", "Bravo"}})), "ES");

    ASSERT_EQ(code(post(a, "RequestFriend.php", {{"fruid", s(b.id)}})), "S0");
    EXPECT_EQ(friendRows(), s(a.id) + "|" + s(b.id) + "|0");
    auto waiting = post(b, "GetWaitMyFriend.php");
    ASSERT_EQ(code(waiting), "S0");
    ASSERT_EQ((*waiting)["friend"].size(), 1u);
    EXPECT_EQ((*waiting)["friend"][0]["fruniqid"], s(a.id));
    EXPECT_EQ((*waiting)["friend"][0]["frnick"], "Alpha");
    // The waiting list shows requests received, so the asker's own list stays empty.
    EXPECT_EQ((*post(a, "GetWaitMyFriend.php"))["friend"].size(), 0u);

    // Only the player asked can accept.
    EXPECT_EQ(code(post(a, "AddFriend.php", {{"fruid", s(b.id)}})), "E2");
    ASSERT_EQ(code(post(b, "AddFriend.php", {{"fruid", s(a.id)}})), "S0");
    EXPECT_EQ(friendRows(), s(a.id) + "|" + s(b.id) + "|1;" + s(b.id) + "|" + s(a.id) + "|1");
    EXPECT_EQ((*post(a, "GetMyFriend.php"))["friend"][0]["frnick"], "Bravo");
    EXPECT_EQ((*post(b, "GetMyFriend.php"))["friend"][0]["frnick"], "Alpha");

    ASSERT_EQ(code(post(a, "MyFriendDel.php", {{"fruid", s(b.id)}})), "S0");
    EXPECT_EQ(friendRows(), "");
    // Nothing is left to remove, so repeating the request gives E2 rather than a second success.
    EXPECT_EQ(code(post(a, "MyFriendDel.php", {{"fruid", s(b.id)}})), "E2");
}

TEST_F(Social, FriendRequestRefusals) {
    // Restarting has to come before the players are made, since the new server has none. With a
    // limit of 1, the friendship of a and b fills both of their lists.
    start(1);
    Who a = player("Alpha"), b = player("Bravo"), c = player("Charlie");
    befriend(a, b);
    // Taken after befriend(), so the comparison covers what the refused requests do and not the
    // setup.
    const std::string before = snapshot();
    struct Case {
        const Who* who;
        const char* endpoint;
        json extra;
        const char* expect;
    } cases[] = {
        {&a, "RequestFriend.php", {{"fruid", s(a.id)}}, "E1"},      // oneself
        {&a, "RequestFriend.php", {{"fruid", "999999"}}, "E2"},     // unknown
        {&a, "RequestFriend.php", {{"fruid", "x"}}, "E1"},
        {&a, "RequestFriend.php", {{"fruid", s(b.id)}}, "E11"},     // already friends
        {&b, "RequestFriend.php", {{"fruid", s(a.id)}}, "E11"},
        {&a, "RequestFriend.php", {{"fruid", s(c.id)}}, "E10"},     // at the limit
        {&c, "AddFriend.php", {{"fruid", s(a.id)}}, "E2"},          // nothing waiting
        {&c, "CancelFriend.php", {{"friendid", s(a.id)}}, "E2"},
        {&c, "MyFriendDel.php", {{"fruid", s(a.id)}}, "E2"},        // not friends
    };
    // The codes split by cause: E1 for an id that cannot be used, E2 for no matching player or
    // row, E10 for a full list and E11 for a pair already linked.
    for (const Case& k : cases)
        EXPECT_EQ(code(post(*k.who, k.endpoint, k.extra)), k.expect) << k.endpoint << " " << k.extra.dump();
    // Sent through h->post() because the fixture's post() would add the correct key.
    EXPECT_EQ(code(h->post("RequestFriend.php", {{"uniqid", s(c.id)}, {"fruid", s(a.id)}, {"loginkey", "wrong"}})), "ES");
    EXPECT_EQ(snapshot(), before);

    // A request waits; the asked player refuses it; the full player cannot accept a new one.
    ASSERT_EQ(code(post(c, "RequestFriend.php", {{"fruid", s(a.id)}})), "S0");
    // A request that is still waiting counts as a link too, so asking again gives the same E11 as
    // an existing friendship.
    EXPECT_EQ(code(post(c, "RequestFriend.php", {{"fruid", s(a.id)}})), "E11");
    // The place a has is taken by b. A full list did not stop c from asking; it stops the
    // acceptance, and the request goes on waiting.
    EXPECT_EQ(code(post(a, "AddFriend.php", {{"fruid", s(c.id)}})), "E10");
    EXPECT_EQ(code(post(a, "CancelFriend.php", {{"friendid", s(c.id)}})), "S0");
    // Equal to the first snapshot, so refusing deletes the waiting row instead of marking it.
    EXPECT_EQ(snapshot(), before);
}

// Three mails go through the whole cycle, with the unread count checked at each change: 3 after
// sending, 2 and 1 after reading two of them, 0 once the rest are deleted.
TEST_F(Social, MailByNicknameReadDeleteAndTheUnreadCounter) {
    Who a = player("Alpha"), b = player("Bravo");
    for (const char* text : {"first", "second [url=http://x]link[/url]", "third"})
        ASSERT_EQ(code(post(a, "SendSMS.php", {{"sendnick", "Bravo"}, {"smstext", text}})), "S0");
    auto list = post(b, "GetSMSList.php");
    ASSERT_EQ(code(list), "S0");
    ASSERT_EQ((*list)["sms"].size(), 3u);
    const json& newest = (*list)["sms"][0];
    EXPECT_EQ(newest["fromuid"], s(a.id));
    EXPECT_EQ(newest["name"], "Alpha");
    EXPECT_EQ(newest["read"], "0");
    EXPECT_FALSE(newest["date"].get<std::string>().empty());
    std::vector<std::string> ids;
    // With three mails the middle one is the second sent, whichever way the list is sorted, so
    // ids[1] can be matched to its text below.
    for (const json& m : (*list)["sms"]) ids.push_back(m["idx"]);
    EXPECT_EQ((*post(b, "GetSmsGiftCnt.php"))["smscnt"], "3");

    // Reading marks read; the text comes back as it was sent.
    auto read = post(b, "GetSMSData.php", {{"smsuid", ids[1]}});
    ASSERT_EQ(code(read), "S0");
    EXPECT_EQ((*read)["content"], "second [url=http://x]link[/url]");
    // The read mark is checked in the table as well, so the count cannot be right by accident.
    EXPECT_EQ(one("SELECT read FROM mail WHERE id=" + ids[1]), "1");
    EXPECT_EQ((*post(b, "GetSmsGiftCnt.php"))["smscnt"], "2");
    // Leaves ids[2] as the one unread mail, which the deletion at the end depends on.
    read = post(b, "GetSMSData.php", {{"smsuid", ids[0]}});
    EXPECT_EQ((*post(b, "GetSmsGiftCnt.php"))["smscnt"], "1");

    // Someone else's ids: nothing read, nothing deleted.
    const std::string before = snapshot();
    // Alpha wrote this mail but did not receive it; having sent a mail gives no right to read or
    // delete it.
    EXPECT_EQ(code(post(a, "GetSMSData.php", {{"smsuid", ids[2]}})), "E2");
    EXPECT_EQ(code(post(a, "GetSMSDel.php", {{"smsuid", ids[2]}})), "E2");
    for (const char* bad : {"", "1,,2", "1, 2", "-3", "abc", "99999999999999999999"})
        EXPECT_EQ(code(post(b, "GetSMSDel.php", {{"smsuid", bad}})), "E1") << bad;
    std::string many;
    // Builds "1,2,...,101". Every id in it is well formed and different, so the request is refused
    // for their number alone.
    for (int i = 1; i <= 101; ++i) many += (i > 1 ? "," : "") + s(i);
    EXPECT_EQ(code(post(b, "GetSMSDel.php", {{"smsuid", many}})), "E1");
    EXPECT_EQ(snapshot(), before);

    // Three deleted, one of them unread: the counter falls by exactly one.
    ASSERT_EQ(code(post(b, "GetSMSDel.php", {{"smsuid", ids[0] + "," + ids[1] + "," + ids[2]}})), "S0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM mail"), "0");
    EXPECT_EQ((*post(b, "GetSmsGiftCnt.php"))["smscnt"], "0");
}

TEST_F(Social, MailRefusals) {
    Who a = player("Alpha"), b = player("Bravo");
    const std::string before = snapshot();
    // These two lengths sit on either side of the limit: 201 characters are refused and 200 are
    // accepted.
    std::string tooLong(201, 'x');
    std::string longest(200, 'x');
    struct Case {
        std::string nick, text;
    } cases[] = {
        {"Alpha", "to myself"}, {"nobody", "hello"}, {"Bravo", ""},       {"", "hello"},
        {"Bravo", tooLong},     {"Bravo", "bell\x07"}, {"Bravo", "tab\there"}, {"bravo", "case differs: another name"},
    };
    // Unknown receiver, oneself, empty fields, excess length and control characters share one
    // code. "bravo" fails because nicknames are matched by case.
    for (const Case& c : cases)
        EXPECT_EQ(code(post(a, "SendSMS.php", {{"sendnick", c.nick}, {"smstext", c.text}})), "E10") << c.nick << "/" << c.text;
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(code(post(a, "SendSMS.php", {{"sendnick", "Bravo"}, {"smstext", longest}})), "S0");
    // A line feed is allowed, although the bell and the tab above are refused.
    EXPECT_EQ(code(post(a, "SendSMS.php", {{"sendnick", "Bravo"}, {"smstext", "두 줄\n안녕"}})), "S0");
    // Just the two accepted mails are stored; none of the refused ones left a row.
    EXPECT_EQ(one("SELECT COUNT(*) FROM mail WHERE to_id=" + s(b.id)), "2");
    // Text that is not UTF-8 never reaches the store (the envelope refuses it before this check).
    EXPECT_FALSE(server::mailTextLength("\xff\xfe"));
    // These are the first two bytes of a three-byte UTF-8 character, so the text is cut off in the
    // middle.
    EXPECT_FALSE(server::mailTextLength("\xe4\xb8"));
    // The length counts characters, not bytes: two Korean syllables, a space and a line feed make
    // 4, although they take 8 bytes.
    EXPECT_EQ(server::mailTextLength("두 줄\n"), 4u);
}

// Coins leave the sender at once and wait in a gift row; the receiver's balance is paid when the
// gift is collected.
TEST_F(Social, SendCoinDeliversOneGiftThatIsCollectedOnce) {
    Who a = player("Alpha"), b = player("Bravo");
    befriend(a, b);
    // The three numbers set spin, medal and gift, in that order.
    h->srv().store().setBalances(a.id, 0, 10000, 0);
    h->srv().store().setBalances(b.id, 0, 10000, 0);

    // Here uniqid names the player being looked at and myuniqid the one asking, so the fixture's
    // post(), which puts the asker in uniqid, does not fit.
    auto coins = h->post("GetOtherUserCoin.php", {{"uniqid", s(b.id)}, {"myuniqid", s(a.id)}, {"loginkey", a.key}});
    ASSERT_EQ(code(coins), "S0");
    EXPECT_EQ((*coins)["usecredit"], "10000");
    EXPECT_EQ((*coins)["usergift"], "0");

    auto sent = post(a, "SendToCoin.php", {{"othuniqid", s(b.id)}, {"sendtype", "0"}, {"ccoin", "500"}});
    ASSERT_EQ(code(sent), "S0");
    // 10000 less 500; the answer carries the new balance and the next line finds the same figure
    // stored.
    EXPECT_EQ((*sent)["medal"], "9500");
    EXPECT_EQ(one("SELECT medal FROM players WHERE id=" + s(a.id)), "9500");
    EXPECT_EQ(one("SELECT from_id, kind, amount, taken FROM gifts WHERE to_id=" + s(b.id)), s(a.id) + "|ccoin|500|0");
    auto gifts = post(b, "GetGiftList.php");
    ASSERT_EQ(code(gifts), "S0");
    ASSERT_EQ((*gifts)["gift"].size(), 1u);
    const json& g = (*gifts)["gift"][0];
    EXPECT_EQ(g["gtype"], "0");
    EXPECT_EQ(g["gcredit"], "500");
    EXPECT_EQ(g["fromuid"], s(a.id));
    EXPECT_EQ(g["name"], "Alpha");
    const std::string gid = g["idx"];
    EXPECT_EQ((*post(b, "GetSmsGiftCnt.php"))["giftcnt"], "1");

    // Another player cannot take it.
    EXPECT_EQ((*post(a, "GetSmsGift.php", {{"giftuid", gid}}))["taken"], "0");
    // The same id three times pays once: 10000 + 500 gives 10500, not 11500.
    auto got = post(b, "GetSmsGift.php", {{"giftuid", gid + "," + gid + "," + gid}});
    ASSERT_EQ(code(got), "S0");
    EXPECT_EQ((*got)["medal"], "10500");
    EXPECT_EQ(one("SELECT medal FROM players WHERE id=" + s(b.id)), "10500");
    EXPECT_EQ(one("SELECT taken FROM gifts WHERE id=" + gid), "1");
    const std::string before = snapshot();
    // Collecting again is not an error but reports zero gifts taken, so a repeated request does no
    // harm.
    auto again = post(b, "GetSmsGift.php", {{"giftuid", gid}});
    EXPECT_EQ((*again)["taken"], "0");
    EXPECT_EQ((*again)["medal"], "10500");
    EXPECT_EQ(snapshot(), before);
    // The row stays in the table with taken set to 1; the list shows gifts that are still waiting.
    EXPECT_EQ((*post(b, "GetGiftList.php"))["gift"].size(), 0u);
}

TEST_F(Social, SendCoinRefusalsLeaveTheDatabaseUnchanged) {
    Who a = player("Alpha"), b = player("Bravo"), c = player("Charlie");
    befriend(a, b);
    // Medal and gift both hold 1000, so 1001 is the smallest amount that cannot be paid.
    h->srv().store().setBalances(a.id, 0, 1000, 1000);
    // The first field is the receiver and the second the sender, so this gift belongs to c and is
    // foreign to a.
    h->srv().store().deliverGift({c.id, b.id, server::GiftKind::CREDIT, 50}, h->now);
    const std::string cGift = one("SELECT id FROM gifts WHERE to_id=" + s(c.id));
    const std::string before = snapshot();
    struct Case {
        json extra;
        const char* expect;
    } cases[] = {
        {{{"othuniqid", s(b.id)}, {"sendtype", "0"}, {"ccoin", "0"}}, "E1"},
        {{{"othuniqid", s(b.id)}, {"sendtype", "0"}, {"ccoin", "-1"}}, "E1"},
        {{{"othuniqid", s(b.id)}, {"sendtype", "0"}, {"ccoin", "1001"}}, "E10"},
        {{{"othuniqid", s(b.id)}, {"sendtype", "0"}, {"ccoin", "9999999999999999999"}}, "E1"},
        {{{"othuniqid", s(b.id)}, {"sendtype", "0"}, {"ccoin", "12.5"}}, "E1"},
        {{{"othuniqid", s(a.id)}, {"sendtype", "0"}, {"ccoin", "10"}}, "E1"},   // oneself
        {{{"othuniqid", s(c.id)}, {"sendtype", "0"}, {"ccoin", "10"}}, "E2"},   // not a friend
        {{{"othuniqid", "424242"}, {"sendtype", "0"}, {"ccoin", "10"}}, "E2"},  // nobody
        {{{"othuniqid", s(b.id)}, {"sendtype", "2"}, {"ccoin", "10"}}, "E1"},
        {{{"othuniqid", s(b.id)}, {"sendtype", "1"}, {"ccoin", "10"}}, "E12"},  // G-Coin needs an advert credit
    };
    // An amount that is not a positive whole 64-bit number gives E1, while a readable amount above
    // the balance gives E10. One snapshot after the loop covers all these cases.
    for (const Case& k : cases) EXPECT_EQ(code(post(a, "SendToCoin.php", k.extra)), k.expect) << k.extra.dump();
    // Duplicate and foreign gift ids, a someone else's mail id, broken id lists.
    EXPECT_EQ((*post(a, "GetSmsGift.php", {{"giftuid", cGift + "," + cGift}}))["taken"], "0");
    EXPECT_EQ(code(post(a, "GetSmsGift.php", {{"giftuid", "1,,2"}})), "E1");
    EXPECT_EQ(code(post(a, "GetSmsGift.php", {{"giftuid", "99999999999999999999"}})), "E1");
    // The balances of players who are not friends are not told.
    EXPECT_EQ(code(h->post("GetOtherUserCoin.php", {{"uniqid", s(c.id)}, {"myuniqid", s(a.id)}, {"loginkey", a.key}})), "E2");
    // Without the asker's id and key there is no login to check, so this gives ES and not the E2
    // for players who are not friends.
    EXPECT_EQ(code(h->post("GetOtherUserCoin.php", {{"uniqid", s(b.id)}})), "ES");
    EXPECT_EQ(code(h->post("SendToCoin.php", {{"uniqid", s(a.id)}, {"loginkey", "stolen"}, {"othuniqid", s(b.id)},
                                              {"sendtype", "0"}, {"ccoin", "10"}})),
              "ES");
    EXPECT_EQ(snapshot(), before);
    // The whole balance may go.
    auto all = post(a, "SendToCoin.php", {{"othuniqid", s(b.id)}, {"sendtype", "0"}, {"ccoin", "1000"}});
    EXPECT_EQ(code(all), "S0");
    // 1000 of 1000 passes where 1001 was refused, so the limit includes the balance itself.
    EXPECT_EQ((*all)["medal"], "0");
}

// Sending G-Coin needs an advert that was served, watched long enough and reported as done. A
// successful send uses it up; a refused one does not.
TEST_F(Social, GCoinSendSpendsOneWatchedAdvert) {
    Who a = player("Alpha"), b = player("Bravo");
    befriend(a, b);
    h->srv().store().setBalances(a.id, 0, 0, 1000);
    const json send{{"othuniqid", s(b.id)}, {"sendtype", "1"}, {"ccoin", "400"}};
    auto ad = post(a, "GetRewardAd.php", {{"slot", "sendcoin"}});
    ASSERT_EQ(code(ad), "S0");
    // Served but not watched yet: still refused, and the advert stays usable.
    EXPECT_EQ(code(post(a, "SendToCoin.php", send)), "E12");
    // Moves the injected clock past the advert's running time, so the test does not have to wait.
    h->now += h->config.adSeconds + 1;
    ASSERT_EQ(code(post(a, "RewardAdDone.php", {{"adid", (*ad)["adid"]}})), "S0");
    // Above the balance: refused, and the watched advert is kept for the next try.
    EXPECT_EQ(code(post(a, "SendToCoin.php", {{"othuniqid", s(b.id)}, {"sendtype", "1"}, {"ccoin", "1001"}})), "E10");
    auto sent = post(a, "SendToCoin.php", send);
    ASSERT_EQ(code(sent), "S0");
    // 1000 less 400, taken from the gift balance and not from medal.
    EXPECT_EQ((*sent)["gift"], "600");
    EXPECT_EQ(one("SELECT kind, amount FROM gifts WHERE to_id=" + s(b.id)), "gcoin|400");
    EXPECT_EQ(code(post(a, "SendToCoin.php", send)), "E12");  // one advert, one send
    EXPECT_EQ(one("SELECT gift FROM players WHERE id=" + s(a.id)), "600");
}

// Ten threads spend from one balance at the same time. If the check and the deduction could be
// split by another request, more sends would succeed than the balance covers.
TEST_F(Social, SimultaneousSendsNeverOverdraw) {
    Who a = player("Alpha"), b = player("Bravo");
    befriend(a, b);
    h->srv().store().setBalances(a.id, 0, 1000, 0);
    // Atomic, because the sending threads count their results at the same time.
    std::atomic<int> ok{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 10; ++i)
        threads.emplace_back([&] {
            auto r = post(a, "SendToCoin.php", {{"othuniqid", s(b.id)}, {"sendtype", "0"}, {"ccoin", "150"}});
            (code(r) == "S0" ? ok : refused)++;
        });
    for (auto& t : threads) t.join();
    // Six sends of 150 make 900 and a seventh would need 1050, so 6 pass and 4 fail in whatever
    // order the threads run. 100 is left.
    EXPECT_EQ(ok.load(), 6);
    EXPECT_EQ(refused.load(), 4);
    EXPECT_EQ(one("SELECT medal FROM players WHERE id=" + s(a.id)), "100");
    EXPECT_EQ(one("SELECT COUNT(*), SUM(amount) FROM gifts WHERE to_id=" + s(b.id)), "6|900");

    // Ten simultaneous collects of the same gifts pay once.
    std::string all;
    // GROUP_CONCAT joins the ids with commas, which is the form giftuid expects, so each thread
    // asks for all six gifts at once.
    for (const std::string& id : {one("SELECT GROUP_CONCAT(id) FROM gifts WHERE to_id=" + s(b.id))}) all = id;
    threads.clear();
    for (int i = 0; i < 10; ++i) threads.emplace_back([&] { post(b, "GetSmsGift.php", {{"giftuid", all}}); });
    for (auto& t : threads) t.join();
    // This test sets no balance for b, so the sum rests on the 10000 a new account starts with,
    // plus 900 paid once.
    EXPECT_EQ(one("SELECT medal FROM players WHERE id=" + s(b.id)), "10900");
}

TEST_F(Social, CollectingItemSpinAndRandomBoxGifts) {
    Who a = player("Alpha");
    h->srv().store().setBalances(a.id, 5, 0, 0);
    auto& store = h->srv().store();
    // The fields after the kind are amount, item type, item key and count: three items of type 2
    // with key 7.
    const std::int64_t item = store.deliverGift({a.id, 0, server::GiftKind::ITEM, 0, 2, 7, 3}, h->now);
    const std::int64_t spin = store.deliverGift({a.id, 0, server::GiftKind::SPIN, 20}, h->now);
    // Two boxes in one gift. The sender -1 is shown in the list under the game's own name.
    const std::int64_t box = store.deliverGift({a.id, -1, server::GiftKind::RANDOM_BOX, 0, 0, 0, 2}, h->now);
    auto list = post(a, "GetGiftList.php");
    ASSERT_EQ((*list)["gift"].size(), 3u);
    // Gifts are listed in the order they were delivered: the item first, the boxes last.
    EXPECT_EQ((*list)["gift"][0]["gtype"], "3");
    EXPECT_EQ((*list)["gift"][0]["gitemtype"], "2");
    EXPECT_EQ((*list)["gift"][0]["gcnt"], "3");
    EXPECT_EQ((*list)["gift"][2]["fromuid"], "-1");
    EXPECT_EQ((*list)["gift"][2]["name"], "Brinewick");
    auto got = post(a, "GetSmsGift.php", {{"giftuid", s(item) + "," + s(spin) + "," + s(box)}});
    ASSERT_EQ(code(got), "S0");
    // 5 spins at the start plus the 20 from the gift.
    EXPECT_EQ((*got)["spin"], "25");
    // A count of 3 becomes three rows with the same key, not one row with a quantity.
    EXPECT_EQ(one("SELECT COUNT(*), MIN(item_key), MIN(kind) FROM items_owned WHERE player_id=" + s(a.id)), "3|7|prop");
    // The gift balance started at 0, so the balance in the answer is exactly what the boxes paid.
    // Its value is random, hence a range and then a comparison with the stored figure.
    const std::int64_t won = std::stoll((*got)["gift"].get<std::string>());
    EXPECT_GE(won, 200);  // two boxes of at least 100 each
    EXPECT_LE(won, 20000);
    EXPECT_EQ(one("SELECT gift FROM players WHERE id=" + s(a.id)), s(won));
}

TEST_F(Social, RankingIsAGetOfTheTopTenWithTiesToTheOlderAccount) {
    std::vector<Who> players;
    // Sign-up order decides ties: P5 is made before P6 and so is the older account.
    for (int i = 0; i < 12; ++i) players.push_back(player("P" + s(i)));
    // Gifts 100, 200, ... with players 5 and 6 tied at the top.
    for (int i = 0; i < 12; ++i) h->srv().store().setBalances(players[i].id, 0, 0, (i == 5 || i == 6) ? 5000 : 100 * (i + 1));
    auto rank = h->get("GetRank.php");
    ASSERT_EQ(code(rank), "S0");
    const json& r = (*rank)["rank"];
    // Twelve players compete for ten places. P0 with 100 and P1 with 200 have the lowest totals
    // and drop out, while P11 with 1200 comes right after the tied pair.
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(r[0]["name"], "P5");
    EXPECT_EQ(r[1]["name"], "P6");
    EXPECT_EQ(r[0]["total"], "5000");
    EXPECT_EQ(r[2]["name"], "P11");
    for (std::size_t i = 1; i < r.size(); ++i)
        EXPECT_GE(std::stoll(r[i - 1]["total"].get<std::string>()), std::stoll(r[i]["total"].get<std::string>()));
    for (const char* key : {"uniqid", "name", "total", "logintype", "badgeidx"}) EXPECT_TRUE(r[0].contains(key)) << key;
    // Only the endpoints meant for it answer a GET.
    EXPECT_FALSE(h->get("GetGiftList.php"));
    EXPECT_FALSE(h->get("NoSuch.php"));
}

TEST_F(Social, PlayerCardAnswersTheAquariumAndACodeForAnUnknownId) {
    Who a = player("Alpha"), b = player("Bravo");
    // Delivered but not collected. The counts below show that a waiting gift does not appear on
    // the card.
    h->srv().store().deliverGift({b.id, 0, server::GiftKind::ITEM, 0, 0, 3, 1}, h->now);
    {
        // Writes the items straight into the table: a fish, a prop and a background in use, and a
        // second fish with in_use 0 that the card has to leave out.
        const std::string sql = "INSERT INTO items_owned(player_id, kind, item_key, in_use, layer, pos_x, pos_y) VALUES (" +
                                s(b.id) + ",'fish',4,1,0,0,0),(" + s(b.id) + ",'prop',2,1,3,12.5,-40),(" + s(b.id) +
                                ",'bg',2,1,0,0,0),(" + s(b.id) + ",'fish',9,0,0,0,0)";
        h->exec(sql);
    }
    // meuniqkey is the player asking and uniqkey the one shown; the login key belongs to the
    // asker.
    auto card = h->post("GetUserOther.php", {{"meuniqkey", s(a.id)}, {"uniqkey", s(b.id)}, {"loginkey", a.key}});
    ASSERT_EQ(code(card), "S0");
    EXPECT_EQ((*card)["bgix"], "2");
    ASSERT_EQ((*card)["fish"].size(), 1u);
    EXPECT_EQ((*card)["fish"][0]["fishix"], "4");
    ASSERT_EQ((*card)["prop"].size(), 1u);
    EXPECT_EQ((*card)["prop"][0]["idx"], "2");
    EXPECT_EQ((*card)["prop"][0]["layer"], "3");
    // Compared as a number, so the test does not depend on how many decimals the server or the
    // database writes.
    EXPECT_DOUBLE_EQ(std::stod((*card)["prop"][0]["posx"].get<std::string>()), 12.5);
    // The last three requests keep the causes apart: E2 for a well-formed id without a player, E1
    // for text that is no id, ES for a wrong key.
    EXPECT_EQ(code(h->post("GetUserOther.php", {{"meuniqkey", s(a.id)}, {"uniqkey", "777777"}, {"loginkey", a.key}})), "E2");
    EXPECT_EQ(code(h->post("GetUserOther.php", {{"meuniqkey", s(a.id)}, {"uniqkey", "zz"}, {"loginkey", a.key}})), "E1");
    EXPECT_EQ(code(h->post("GetUserOther.php", {{"meuniqkey", s(a.id)}, {"uniqkey", s(b.id)}, {"loginkey", "x"}})), "ES");
}

}  // namespace
