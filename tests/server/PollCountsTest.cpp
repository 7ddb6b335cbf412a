// The lobby's counter poll served from memory: every write that changes a player's mail,
// gifts or giveaway entries shows in that player's next poll, read back from the database,
// also while other threads poll the same player; and the cache's own rules (age, a read that
// raced a write, everything dropped at once) on an injected clock.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "ServerHarness.h"
#include "lobby/GiveawayFeature.h"
#include "storage/PlayerStore.h"
#include "storage/PollCache.h"

namespace {

using nlohmann::json;
using server::PollCache;
using server::PollCounts;
using testing_server::Harness;

std::string code(const std::optional<json>& j) { return j ? j->value("code", std::string("<none>")) : "<transport>"; }
std::string s(std::int64_t v) { return std::to_string(v); }

struct Who {
    std::int64_t id = 0;
    std::string key;
    json with(json extra = json::object()) const {
        json j{{"uniqid", s(id)}, {"loginkey", key}};
        j.update(extra);
        return j;
    }
};

struct PollCountsApi : ::testing::Test {
    Harness h;
    Who sign(const std::string& nick) {
        auto [id, key] = h.signUp("acct" + nick);
        Who w{id, key};
        EXPECT_EQ(code(h.post("SetUserNick.php", w.with({{"nickname", nick}}))), "S0");
        return w;
    }
    std::optional<json> post(const Who& w, const std::string& endpoint, json extra = json::object()) {
        return h.post(endpoint, w.with(std::move(extra)));
    }
    // The poll's three figures as "mail/gifts/waiting".
    std::string poll(const Who& w) {
        auto a = post(w, "GetSmsGiftCnt.php");
        if (code(a) != "S0") return "<" + code(a) + ">";
        return (*a)["smscnt"].get<std::string>() + "/" + (*a)["giftcnt"].get<std::string>() + "/" +
               (*a)["givewaywait"].get<std::string>();
    }
    // The same figures read from the database.
    std::string stored(const Who& w) {
        const bool waiting = h.scalar("SELECT COUNT(*) FROM giveaway WHERE draw_id=0 AND player_id=" + s(w.id)) > 0;
        return s(h.scalar("SELECT COUNT(*) FROM mail WHERE read=0 AND to_id=" + s(w.id))) + "/" +
               s(h.scalar("SELECT COUNT(*) FROM gifts WHERE taken=0 AND to_id=" + s(w.id))) + "/" + (waiting ? "1" : "0");
    }
    // The ids a list endpoint answers, newest first for mail, joined by ",".
    std::string ids(const Who& w, const std::string& endpoint, const char* list, std::size_t most = 100) {
        auto a = post(w, endpoint);
        std::string out;
        if (code(a) != "S0") return out;
        for (std::size_t i = 0; i < (*a)[list].size() && i < most; ++i)
            out += (out.empty() ? "" : ",") + (*a)[list][i]["idx"].get<std::string>();
        return out;
    }
};

TEST_F(PollCountsApi, EveryWriteThatChangesACounterShowsInTheNextPoll) {
    Who a = sign("Alpha"), b = sign("Bravo");
    ASSERT_EQ(code(post(a, "RequestFriend.php", {{"fruid", s(b.id)}})), "S0");
    ASSERT_EQ(code(post(b, "AddFriend.php", {{"fruid", s(a.id)}})), "S0");
    h.srv().store().setBalances(b.id, 0, 0, 5000);
    ASSERT_EQ(poll(b), "0/0/0");  // from here on the counts are held in memory

    struct Step {
        const char* what;
        std::function<std::string()> act;  // the endpoint's code
        const char* after;                 // Bravo's poll afterwards
    } steps[] = {
        {"mail from a friend", [&] { return code(post(a, "SendSMS.php", {{"sendnick", "Bravo"}, {"smstext", "hi"}})); }, "1/0/0"},
        {"a second mail", [&] { return code(post(a, "SendSMS.php", {{"sendnick", "Bravo"}, {"smstext", "again"}})); }, "2/0/0"},
        {"a mail read", [&] { return code(post(b, "GetSMSData.php", {{"smsuid", ids(b, "GetSMSList.php", "sms", 1)}})); }, "1/0/0"},
        {"a read and an unread mail deleted", [&] { return code(post(b, "GetSMSDel.php", {{"smsuid", ids(b, "GetSMSList.php", "sms")}})); },
         "0/0/0"},
        {"C-Coin sent by a friend",
         [&] { return code(post(a, "SendToCoin.php", {{"othuniqid", s(b.id)}, {"sendtype", "0"}, {"ccoin", "500"}})); }, "0/1/0"},
        {"the daily reward", [&] { return code(post(b, "GetDailyReward.php")); }, "0/2/0"},
        {"a gift taken", [&] { return code(post(b, "GetSmsGift.php", {{"giftuid", ids(b, "GetGiftList.php", "gift", 1)}})); }, "0/1/0"},
        {"a mission's reward",
         [&] {
             EXPECT_EQ(code(post(b, "SetAchievList.php", {{"avkey", "ACHIEV_DAILY_SPIN"}})), "S0");
             return code(post(b, "AchievReward.php", {{"avkey", "ACHIEV_DAILY_SPIN"}}));
         },
         "0/2/0"},
        {"a giveaway entry", [&] { return code(post(b, "PrizesApply.php", {{"gcoin", "5000"}, {"index", "1"}, {"nation", ""}})); },
         "0/2/1"},
        {"the giveaway drawn",
         [&] { return server::GiveawayFeature::draw(h.srv().store(), 1, 1, h.now) ? std::string("S0") : std::string("none"); },
         "0/2/0"},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(step.act(), "S0") << step.what;
        EXPECT_EQ(stored(b), step.after) << step.what;
        EXPECT_EQ(poll(b), step.after) << step.what;
    }
    // The sender's own counts moved only where its own writes did.
    EXPECT_EQ(poll(a), stored(a));
}

TEST_F(PollCountsApi, AWriteShowsInThePollRightAfterItWhileOthersPollTheSamePlayer) {
    // Polls that read the database while a mail is being stored must not keep what they read.
    Who a = sign("Alpha"), b = sign("Bravo");
    std::atomic<bool> stop{false};
    std::vector<std::thread> pollers;
    for (int t = 0; t < 4; ++t)
        pollers.emplace_back([&] {
            while (!stop) post(b, "GetSmsGiftCnt.php");
        });
    for (int i = 1; i <= 30; ++i) {
        ASSERT_EQ(code(post(a, "SendSMS.php", {{"sendnick", "Bravo"}, {"smstext", "n" + s(i)}})), "S0");
        ASSERT_EQ(poll(b), s(i) + "/0/0") << "after mail " << i;
    }
    stop = true;
    for (auto& t : pollers) t.join();
    EXPECT_EQ(stored(b), "30/0/0");
}

TEST(PollCache, KeepsCountsUntilAWriteOrTheirAgeAndNeverKeepsARacedRead) {
    std::int64_t now = 0;
    PollCache cache(1000, [&] { return now; });
    PollCounts inDatabase{2, 3, true};
    int loads = 0;
    auto load = [&](std::int64_t) {
        ++loads;
        return inDatabase;
    };
    EXPECT_EQ(cache.get(7, load).mail, 2);
    EXPECT_EQ(cache.get(7, load).gifts, 3);
    EXPECT_EQ(loads, 1);

    inDatabase.mail = 5;  // a write, then its invalidation
    cache.invalidate(7);
    EXPECT_EQ(cache.get(7, load).mail, 5);
    EXPECT_EQ(loads, 2);

    // The age counts from before the read.
    now = 999;
    cache.get(7, load);
    EXPECT_EQ(loads, 2);
    now = 1000;
    cache.get(7, load);
    EXPECT_EQ(loads, 3);

    // A write commits and invalidates while a poll reads: that poll answers what it read,
    // the next one reads again.
    cache.invalidate(7);
    auto racing = [&](std::int64_t id) {
        ++loads;
        const PollCounts before = inDatabase;
        inDatabase.gifts = 9;
        cache.invalidate(id);
        return before;
    };
    EXPECT_EQ(cache.get(7, racing).gifts, 3);
    EXPECT_EQ(cache.get(7, load).gifts, 9);
    EXPECT_EQ(loads, 5);

    // Everything at once (a draw), players of every shard.
    cache.get(8, load);
    cache.get(7 + 64, load);
    EXPECT_EQ(cache.size(), 3u);
    cache.invalidateAll();
    EXPECT_EQ(cache.size(), 0u);
    const int before = loads;
    for (std::int64_t id : {7, 8, 7 + 64}) cache.get(id, load);
    EXPECT_EQ(loads, before + 3);

    // Kept for no time: every poll reads.
    PollCache none(0, [&] { return now; });
    none.get(1, load);
    none.get(1, load);
    EXPECT_EQ(loads, before + 5);
    EXPECT_EQ(none.size(), 0u);
}

}  // namespace
