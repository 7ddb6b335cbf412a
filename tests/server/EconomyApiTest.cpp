// The economy endpoints against the real server on loopback: prices and sale values from
// the server's tables, the refusals of each endpoint, and money paths under concurrency.
#include <gtest/gtest.h>


#include <atomic>
#include <thread>
#include <tuple>

#include "ServerHarness.h"
#include "lobby/AquariumFeature.h"
#include "storage/PlayerStore.h"

namespace {

using nlohmann::json;
using testing_server::Harness;

// No reply and a reply without a code give two different markers. Neither equals a real code, so a
// failed expectation shows which of the two happened.
std::string code(const std::optional<json>& j) { return j ? j->value("code", std::string("<none>")) : "<transport>"; }

// One player signed in, with helpers that read the database the server writes.
struct Shop {
    // Declared first because the constructor body signs up through it. Each Shop starts its own
    // harness, so a second player who must see the same items has to sign up through this one.
    Harness h;
    std::int64_t id = 0;
    std::string key;

    explicit Shop(const char* account = "buyer") { std::tie(id, key) = h.signUp(account); }

    // Takes its own copy of the fields and writes the login pair last, so a uniqid or loginkey
    // passed in extra is overwritten. Tests that need another player or a stale key post through
    // the harness directly.
    json keys(json extra = json::object()) const {
        extra["uniqid"] = std::to_string(id);
        extra["loginkey"] = key;
        return extra;
    }
    std::optional<json> post(const std::string& endpoint, json extra = json::object()) {
        return h.post(endpoint, keys(std::move(extra)));
    }
    // Read from the store and not from a reply, so a test can compare what was answered with what
    // was saved. The result is dereferenced unchecked, which relies on the constructor's sign-up
    // having worked.
    std::int64_t gift() { return h.srv().store().get(id)->gift; }
    std::int64_t medal() { return h.srv().store().get(id)->medal; }
    // Sets all the balances at once: the spin balance goes to 0 on each call, and the other two
    // are replaced, not added to.
    void balances(std::int64_t medal, std::int64_t gift) { h.srv().store().setBalances(id, 0, medal, gift); }

    // The first column of the first row of `sql` (a number), -1 when there is none.
    std::int64_t scalar(const std::string& sql) { return h.scalar(sql); }
    std::int64_t owned(const std::string& kind) {
        return scalar("SELECT COUNT(*) FROM items_owned WHERE player_id=" + std::to_string(id) + " AND kind='" + kind + "'");
    }
    // Buys one and returns the owned-item key (the newest copy of `kind`).
    std::int64_t buy(const char* endpoint, const char* keyName, int code, const std::string& kind) {
        // The parameter named code hides the free function, hence ::code below. A refused purchase
        // only records a failure and goes on, so the id returned would then not belong to a new
        // copy.
        auto r = post(endpoint, {{keyName, std::to_string(code)}});
        EXPECT_EQ(::code(r), "S0") << endpoint;
        return scalar("SELECT MAX(id) FROM items_owned WHERE player_id=" + std::to_string(id) + " AND kind='" + kind + "'");
    }
};

struct BuyCase {
    const char* endpoint;
    const char* keyName;
    const char* kind;
    int code;
    std::int64_t price;  // from content/tables
};
// Shared by the price test and the race test. The prices are written out here, so a change to the
// tables must be repeated in this list.
const BuyCase kBuys[] = {
    {"BuyShopFish.php", "fishkey", "fish", 2, 800},
    {"BuyShopBG.php", "bgkey", "bg", 3, 5000},
    {"BuyShopProp.php", "propkey", "prop", 4, 1000},
    {"BuyBadge.php", "badgekey", "badge", 3, 3000},
};

// Each item is tried one short of its price and then at exactly its price. For the fish, 799 is
// refused with nothing handed over, and 800 buys it and leaves 0.
TEST(Economy, PurchasesPayTheTablePriceAndAnEqualBalancePasses) {
    Shop s;
    for (const BuyCase& c : kBuys) {
        s.balances(70, c.price - 1);
        EXPECT_EQ(code(s.post(c.endpoint, {{c.keyName, std::to_string(c.code)}})), "E10") << c.endpoint;
        EXPECT_EQ(s.owned(c.kind), 0) << c.endpoint;
        s.balances(70, c.price);  // exactly the price
        auto r = s.post(c.endpoint, {{c.keyName, std::to_string(c.code)}, {"price", "1"}});  // a client price is ignored
        ASSERT_EQ(code(r), "S0") << c.endpoint;
        EXPECT_EQ((*r)["gift"], "0");
        EXPECT_EQ(s.gift(), 0);
        EXPECT_EQ(r->contains("ccoin"), std::string(c.kind) == "fish") << c.endpoint;
        EXPECT_EQ(s.owned(c.kind), 1) << c.endpoint;
    }
    // A badge starts in its pack; the others do not.
    EXPECT_EQ(s.scalar("SELECT pack FROM items_owned WHERE kind='badge'"), 1);
    // The harness clock is what the server stamps on the row, which is why later tests can age
    // items by moving h.now.
    EXPECT_EQ(s.scalar("SELECT acquired_at FROM items_owned WHERE kind='fish'"), s.h.now);
}

TEST(Economy, EveryEndpointRefusesWhatItMust) {
    Shop theirs("owner");
    theirs.balances(0, 100000);
    const std::int64_t fish = theirs.buy("BuyShopFish.php", "fishkey", 1, "fish");
    const std::int64_t bg = theirs.buy("BuyShopBG.php", "bgkey", 1, "bg");
    const std::int64_t prop = theirs.buy("BuyShopProp.php", "propkey", 1, "prop");
    const std::int64_t badge = theirs.buy("BuyBadge.php", "badgekey", 1, "badge");
    // A second player on the same server tries the owner's copies.
    // Plain variables, not a structured binding: the lambda below captures them, which
    // clang before 16 refuses for bindings.
    std::int64_t id = 0;
    std::string key;
    std::tie(id, key) = theirs.h.signUp("thief");
    // The second player has ample money, so no refusal below can be put down to a short balance.
    theirs.h.srv().store().setBalances(id, 0, 0, 100000);
    // Does what Shop::post does, but with the second player's login, while the item keys in the
    // cases belong to the owner.
    auto as = [&](const std::string& endpoint, json extra) {
        extra["uniqid"] = std::to_string(id);
        extra["loginkey"] = key;
        return code(theirs.h.post(endpoint, extra));
    };
    const std::string f = std::to_string(fish), b = std::to_string(bg), p = std::to_string(prop), g = std::to_string(badge);
    struct Case {
        const char* endpoint;
        json extra;
        const char* expect;
    } cases[] = {
        {"BuyShopFish.php", {{"fishkey", "999"}}, "E2"},        {"BuyShopFish.php", {{"fishkey", "abc"}}, "E1"},
        {"BuyShopBG.php", {{"bgkey", "0"}}, "E2"},              {"BuyShopProp.php", {{"propkey", "-3"}}, "E2"},
        {"BuyBadge.php", {}, "E1"},                             {"BuyBadge.php", {{"badgekey", "77"}}, "E2"},
        {"UseFish.php", {{"fishkey", f}}, "E2"},                {"SellFish.php", {{"fishkey", f}}, "E2"},
        {"UseBG.php", {{"bgkey", b}}, "E2"},                    {"SellBG.php", {{"bgkey", b}}, "E2"},
        {"UseProp.php", {{"propkey", p}, {"layer", "0"}}, "E2"}, {"SellProp.php", {{"propkey", p}}, "E2"},
        {"UseProp.php", {{"propkey", p}, {"layer", "2"}}, "E1"}, {"UseProp.php", {{"propkey", p}}, "E1"},
        {"EquipBadge.php", {{"badkey", g}}, "E2"},              {"SellBadge.php", {{"badkey", g}}, "E2"},
        {"UseFish.php", {{"fishkey", "x"}}, "E1"},              {"CollectReward.php", {{"type", 4}}, "E1"},
        {"CollectReward.php", {{"type", 0}}, "E3"},             {"MoveProp.php", {{"proplist", p + ";0;1;1"}}, "E2"},
        {"MoveProp.php", {{"proplist", ""}}, "E1"},
    };
    // E1 answers a missing or unreadable field, and E2 a well-formed key that the shop does not
    // sell or the player does not own. UseProp with layer 2 gives E1 although the prop is also
    // someone else's, so the fields are judged before ownership. Suit type 4 is out of range,
    // while type 0 is valid but has no cards, hence E3.
    for (const Case& c : cases) EXPECT_EQ(as(c.endpoint, c.extra), c.expect) << c.endpoint << " " << c.extra.dump();
    // Signed out: every economy endpoint answers "ES".
    for (const char* e : {"BuyShopFish.php", "GetUserFish.php", "UseFish.php", "SellBadge.php", "GetUserCollect.php",
                          "CollectReward.php", "MoveProp.php", "GetItemUseInfo.php", "EquipBadge.php"})
        EXPECT_EQ(code(theirs.h.post(e, {{"uniqid", std::to_string(id)}, {"loginkey", "stale"}, {"fishkey", f}})), "ES") << e;
    // Nothing of the owner's changed hands, and the refused buys took nothing.
    EXPECT_EQ(theirs.owned("fish") + theirs.owned("bg") + theirs.owned("prop") + theirs.owned("badge"), 4);
    // The full amount is still there after the refused purchases, so none of them charged first
    // and failed later.
    EXPECT_EQ(theirs.h.srv().store().get(id)->gift, 100000);
}

TEST(Economy, AquariumHoldsSixteenFishAndTheyGrowByDaysInIt) {
    Shop s;
    // Exactly enough for seventeen fish at 500 each, one more than the aquarium holds. The last
    // one, index 16, is the fish that stays out.
    s.balances(0, 17 * 500);
    std::vector<std::int64_t> fish;
    for (int i = 0; i < 17; ++i) fish.push_back(s.buy("BuyShopFish.php", "fishkey", 1, "fish"));  // 500, grows daily
    for (int i = 0; i < 16; ++i) ASSERT_EQ(code(s.post("UseFish.php", {{"fishkey", std::to_string(fish[i])}})), "S0");
    // A full aquarium answers E4. The next request names a fish already inside and gets E3
    // although the aquarium is just as full, so that check comes first.
    EXPECT_EQ(code(s.post("UseFish.php", {{"fishkey", std::to_string(fish[16])}})), "E4");
    EXPECT_EQ(code(s.post("UseFish.php", {{"fishkey", std::to_string(fish[0])}})), "E3");  // already swimming
    auto info = s.post("GetItemUseInfo.php");
    EXPECT_EQ((*info)["fish"].size(), 16u);

    // Fish 1: upgradeCoin 50, one class a day, three steps, paid in C-Coin.
    s.h.now += 2 * 86400 + 100;
    // Two whole days have passed since the fish went in; the spare 100 seconds add no further day.
    auto list = s.post("GetUserFish.php");
    ASSERT_EQ(code(list), "S0");
    ASSERT_EQ((*list)["fish"].size(), 17u);
    EXPECT_EQ((*list)["fish"][0]["use"], "1");
    EXPECT_EQ((*list)["fish"][16]["use"], "0");
    EXPECT_EQ((*list)["fish"][0]["today"].get<std::string>().size(), 19u);
    const std::int64_t medal = s.medal();
    auto sold = s.post("SellFish.php", {{"fishkey", std::to_string(fish[0])}});
    ASSERT_EQ(code(sold), "S0");
    // A fish starts at class 1 and gains one a day, so two days give 3 and the sale pays 3 * 50 =
    // 150.
    EXPECT_EQ(s.medal(), medal + 3 * 50);  // class 3 after two days
    EXPECT_EQ((*sold)["credit"], std::to_string(medal + 150));
    s.h.now += 30 * 86400;  // the class stops at upgradeMax + 1
    ASSERT_EQ(code(s.post("SellFish.php", {{"fishkey", std::to_string(fish[1])}})), "S0");
    // After 32 days the class would be 33, but three steps above the first is the limit: 4 * 50 =
    // 200, on top of the earlier 150.
    EXPECT_EQ(s.medal(), medal + 150 + 4 * 50);
    // It was bought with the others but refused by the full aquarium, so its age since purchase
    // counts for nothing and it sells for 50.
    ASSERT_EQ(code(s.post("SellFish.php", {{"fishkey", std::to_string(fish[16])}})), "S0");  // never swam: class 1
    EXPECT_EQ(s.medal(), medal + 150 + 200 + 50);
    EXPECT_EQ(code(s.post("SellFish.php", {{"fishkey", std::to_string(fish[16])}})), "E2");  // sold once
    // Two swimming fish have been sold, so there is room again and E3 can only concern this fish,
    // which is still inside.
    EXPECT_EQ(code(s.post("UseFish.php", {{"fishkey", std::to_string(fish[2])}})), "E3");
}

TEST(Economy, BadgesStartTheirDaysWhenWornAndAWornOneCannotBeSold) {
    Shop s;
    s.balances(0, 10000);
    const std::int64_t badge = s.buy("BuyBadge.php", "badgekey", 1, "badge");  // 7 days, sells for 500
    const std::int64_t spare = s.buy("BuyBadge.php", "badgekey", 2, "badge");
    auto list = s.post("GetUserBadge.php");
    EXPECT_EQ((*list)["badge"][0]["pack"], "1");
    // The full seven days still show because nothing has started them yet.
    EXPECT_EQ((*list)["badge"][0]["date"], "7");

    auto worn = s.post("EquipBadge.php", {{"badkey", std::to_string(badge)}});
    ASSERT_EQ(code(worn), "S0");
    EXPECT_EQ((*worn)["equiptype"], "1");
    EXPECT_EQ((*worn)["date"], "7");
    EXPECT_EQ(s.h.srv().store().get(s.id)->badge, 1);
    // The end is fixed when the badge is put on: now plus 7 * 86400, or 604800 seconds.
    EXPECT_EQ(s.scalar("SELECT expires FROM items_owned WHERE id=" + std::to_string(badge)), s.h.now + 7 * 86400);
    EXPECT_EQ(code(s.post("SellBadge.php", {{"badkey", std::to_string(badge)}})), "E3");
    // Wearing another takes the first off.
    ASSERT_EQ(code(s.post("EquipBadge.php", {{"badkey", std::to_string(spare)}})), "S0");
    // The player record holds the badge's table code, here 2, while requests name the owned copy
    // by its row id.
    EXPECT_EQ(s.h.srv().store().get(s.id)->badge, 2);
    EXPECT_EQ(s.scalar("SELECT in_use FROM items_owned WHERE id=" + std::to_string(badge)), 0);
    // EquipBadge is a switch: sent for the badge being worn, it takes it off and the player's
    // badge returns to 0.
    auto off = s.post("EquipBadge.php", {{"badkey", std::to_string(spare)}});
    EXPECT_EQ((*off)["equiptype"], "0");
    EXPECT_EQ(s.h.srv().store().get(s.id)->badge, 0);

    // The days run on after the badge is taken off. Eight days exceed the seven, and the remainder
    // shows as 0, not as a negative number.
    s.h.now += 8 * 86400;  // the first badge has run out
    list = s.post("GetUserBadge.php");
    EXPECT_EQ((*list)["badge"][0]["date"], "0");
    // A badge that has run out can no longer be worn, yet it still sells for the full 500 below.
    EXPECT_EQ(code(s.post("EquipBadge.php", {{"badkey", std::to_string(badge)}})), "E3");
    const std::int64_t medal = s.medal();
    auto sold = s.post("SellBadge.php", {{"badkey", std::to_string(badge)}});
    ASSERT_EQ(code(sold), "S0");
    EXPECT_EQ(s.medal(), medal + 500);
    EXPECT_EQ((*sold)["credit"], std::to_string(medal + 500));
}

TEST(Economy, BackgroundsAndPropsShowInTheAquariumAndMovesAreStoredWhole) {
    Shop s;
    s.balances(0, 100000);
    const std::int64_t bg1 = s.buy("BuyShopBG.php", "bgkey", 2, "bg");
    const std::int64_t bg2 = s.buy("BuyShopBG.php", "bgkey", 4, "bg");
    ASSERT_EQ(code(s.post("UseBG.php", {{"bgkey", std::to_string(bg1)}})), "S0");
    ASSERT_EQ(code(s.post("UseBG.php", {{"bgkey", std::to_string(bg2)}})), "S0");
    EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM items_owned WHERE kind='bg' AND in_use=1"), 1);  // one in use
    // bgix is the table code of the background in use, not the id of the owned copy.
    EXPECT_EQ((*s.post("GetItemUseInfo.php"))["bgix"], "4");
    const std::int64_t medal = s.medal();
    auto soldBg = s.post("SellBG.php", {{"bgkey", std::to_string(bg2)}});
    EXPECT_EQ((*soldBg)["ccoin"], std::to_string(medal + 2500));
    // Selling the one in use does not bring back bg1, whose code is 2. The answer is 1, a
    // background this player never bought.
    EXPECT_EQ((*s.post("GetItemUseInfo.php"))["bgix"], "1");  // back to the table's first

    const std::int64_t a = s.buy("BuyShopProp.php", "propkey", 1, "prop");
    const std::int64_t b = s.buy("BuyShopProp.php", "propkey", 2, "prop");
    // The layer chosen when placing is kept and checked by the moves below: a goes on layer 1 and
    // b on layer 0.
    auto placed = s.post("UseProp.php", {{"propkey", std::to_string(a)}, {"layer", "1"}});
    EXPECT_EQ((*placed)["usetype"], "1");
    ASSERT_EQ(code(s.post("UseProp.php", {{"propkey", std::to_string(b)}, {"layer", "0"}})), "S0");
    const std::string ka = std::to_string(a), kb = std::to_string(b);
    // An entry is key;layer;x;y and commas separate entries. That is why "12,5" fails: it splits
    // into one entry of three fields and another of two.
    struct Case {
        std::string list;
        const char* expect;
    } cases[] = {
        {ka + ";1;12.5;-40", "S0"},
        {ka + ";1;12,5;-40", "E1"},                 // a locale's decimal comma is not a number here
        {ka + ";1;361;0", "E1"},                    // outside the tank
        {ka + ";1;0;-641", "E1"},                   {ka + ";1;nan;0", "E1"},
        {ka + ";2;0;0", "E1"},                      // no layer 2
        {ka + ";0;0;0", "E2"},                      // not the prop's layer
        {ka + ";1;1;1," + kb + ";0;300;9,99;0;0;0", "E2"},  // one bad entry refuses the list
        {ka + ";1;1", "E1"},
    };
    // The order matters. The first list is the only one accepted, and its position must survive
    // all the refusals after it.
    for (const Case& c : cases) EXPECT_EQ(code(s.post("MoveProp.php", {{"proplist", c.list}})), c.expect) << c.list;
    auto info = s.post("GetItemUseInfo.php");
    ASSERT_EQ((*info)["prop"].size(), 2u);
    EXPECT_EQ((*info)["prop"][0]["key"], ka);
    EXPECT_EQ((*info)["prop"][0]["layer"], "1");
    // The refused two-entry list held a valid move of this prop to 1;1. Still reading 12.5 shows
    // that nothing is stored until the whole list passes.
    EXPECT_EQ((*info)["prop"][0]["posx"], "12.5");
    EXPECT_EQ((*info)["prop"][0]["posy"], "-40");
    EXPECT_EQ((*info)["prop"][1]["posx"], "0");
    // Taking a prop back removes it from the aquarium; placing it again starts at the origin.
    EXPECT_EQ((*s.post("UseProp.php", {{"propkey", ka}, {"layer", "0"}}))["usetype"], "0");
    // The request named layer 0 although the prop stood on layer 1, so for a placed prop the layer
    // does not decide and the call takes it back.
    EXPECT_EQ((*s.post("GetItemUseInfo.php"))["prop"].size(), 1u);
    const std::int64_t before = s.medal();
    // Unlike a worn badge, a prop can be sold while it is in use; it leaves the aquarium with the
    // sale.
    ASSERT_EQ(code(s.post("SellProp.php", {{"propkey", kb}})), "S0");
    EXPECT_EQ(s.medal(), before + 400);
    EXPECT_EQ((*s.post("GetItemUseInfo.php"))["prop"].size(), 0u);
}

// Calls the parser directly, without a server. The accepted list includes -360 and 640, which lie
// on the limits and are allowed, while 361 and -641 are refused in the test above.
TEST(Economy, PropListTextIsReadWithoutTheLocale) {
    auto ok = server::parsePropList("12;0;12.5;-3.25,7;1;-360;640");
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->size(), 2u);
    EXPECT_DOUBLE_EQ((*ok)[0].x, 12.5);
    EXPECT_DOUBLE_EQ((*ok)[1].y, 640);
    // In turn: no entry, two empty entries, a field too few, a field too many, a key that is no
    // number, a value too large for a double, and a space before a number.
    for (const char* bad : {"", ",", "1;0;1", "1;0;1;1;", "x;0;1;1", "1;0;1e999;1", "1;0; 1;1"})
        EXPECT_FALSE(server::parsePropList(bad)) << bad;
    EXPECT_EQ(server::positionText(12.5), "12.5");
    EXPECT_EQ(server::positionText(-40), "-40");
}

// Puts cards 1 to 13 of one type straight into the store, one copy each, which makes a complete
// suit.
void addSuit(Shop& s, int type) {
    for (int n = 1; n <= 13; ++n) s.h.srv().store().addCard(s.id, type, n);
}

TEST(Economy, ASuitClaimUsesOneOfEachCardAndPaysIntoTheGiftBoxOnce) {
    Shop s;
    addSuit(s, 2);
    s.h.srv().store().addCard(s.id, 2, 5);  // a duplicate stays after the claim
    for (int n = 1; n <= 12; ++n) s.h.srv().store().addCard(s.id, 1, n);
    // Type 1 now has as many cards as a full suit but lacks number 13, so a claim that merely
    // counted rows would wrongly pass.
    s.h.srv().store().addCard(s.id, 1, 12);  // 13 cards, 12 distinct: no claim
    auto held = s.h.post("GetUserCollect.php", {{"uniqid", s.id}, {"loginkey", s.key}});
    ASSERT_EQ(code(held), "S0");
    // Duplicates are listed singly: type 2 has 13 cards and the extra 5, type 1 has 12 and the
    // extra 12.
    EXPECT_EQ((*held)["collect"].size(), 14u + 13u);
    EXPECT_EQ(code(s.h.post("CollectReward.php", {{"uniqid", s.id}, {"type", 1}, {"loginkey", s.key}})), "E3");
    ASSERT_EQ(code(s.h.post("CollectReward.php", {{"uniqid", s.id}, {"type", 2}, {"loginkey", s.key}})), "S0");
    // The reward arrives as a row in the gifts table addressed to the player.
    EXPECT_EQ(s.scalar("SELECT amount FROM gifts WHERE kind='gcoin' AND to_id=" + std::to_string(s.id)), 100000);
    EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM collect_claims"), 1);
    held = s.h.post("GetUserCollect.php", {{"uniqid", s.id}, {"loginkey", s.key}});
    json heart = json::array();
    for (const json& c : (*held)["collect"])
        if (c["type"] == 2) heart.push_back(c["index"]);
    // One of each number was used up, so of the fourteen cards only the second 5 remains. That is
    // also why the repeated claim below gets E3.
    EXPECT_EQ(heart, json::array({5}));
    EXPECT_EQ(code(s.h.post("CollectReward.php", {{"uniqid", s.id}, {"type", 2}, {"loginkey", s.key}})), "E3");
    EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM gifts"), 1);
}

// Runs `n` copies of `request` at once; the number answered "S0".
template <class F>
int raceOf(int n, F request) {
    std::atomic<int> ok{0};
    // Holds the threads back until all have been created. Without it the first request could
    // finish before the last thread starts, and nothing would overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            if (request() == "S0") ++ok;
        });
    go = true;
    // The threads use this function's locals by reference, so they must end before it returns.
    // Joining also ensures that each success is counted before the total is read.
    for (auto& t : threads) t.join();
    return ok.load();
}

TEST(Economy, SimultaneousRequestsPayOnce) {
    Shop s;
    for (const BuyCase& c : kBuys) {
        // For the fish this is 800 + 400 = 1200. One purchase leaves 400, too little for a second,
        // so the balance checked below also shows that only one was charged.
        s.balances(0, c.price + c.price / 2);  // money for one
        const std::int64_t before = s.owned(c.kind);
        EXPECT_EQ(raceOf(4, [&] { return code(s.post(c.endpoint, {{c.keyName, std::to_string(c.code)}})); }), 1) << c.endpoint;
        EXPECT_EQ(s.gift(), c.price / 2) << c.endpoint;
        EXPECT_EQ(s.owned(c.kind), before + 1) << c.endpoint;
    }
    // One copy sold by two requests at once pays once.
    s.balances(0, 0);
    // The background bought in the race above, the only one this player owns.
    const std::int64_t bg = s.scalar("SELECT MAX(id) FROM items_owned WHERE kind='bg'");
    EXPECT_EQ(raceOf(4, [&] { return code(s.post("SellBG.php", {{"bgkey", std::to_string(bg)}})); }), 1);
    // The balance was set to 0 first, so it now equals the payouts: 2500 for one sale, where two
    // would give 5000.
    EXPECT_EQ(s.medal(), 2500);
    // Two claims of one complete suit: one reward.
    addSuit(s, 0);
    // The first claim to succeed uses up the thirteen cards, which leaves the other without a
    // complete suit.
    EXPECT_EQ(raceOf(2, [&] {
                  return code(s.h.post("CollectReward.php", {{"uniqid", s.id}, {"type", 0}, {"loginkey", s.key}}));
              }),
              1);
    EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM gifts WHERE to_id=" + std::to_string(s.id)), 1);
    // There were no duplicates this time, so a single claim empties the type completely.
    EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM collection WHERE type=0"), 0);
}

}  // namespace
