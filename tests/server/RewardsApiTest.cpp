// Rewarded adverts, free credit, the daily spin and missions against the real server: each
// reward pays only against its condition, once, and a forged request changes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <tuple>

#include "ServerHarness.h"
#include "config/ServerConfig.h"
#include "lobby/AdSigner.h"
#include "lobby/DailySpin.h"
#include "storage/Database.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"

namespace {

using nlohmann::json;
using testing_server::Harness;

std::string code(const std::optional<json>& j) { return j ? j->value("code", std::string("<none>")) : "<transport>"; }

json keysOf(std::int64_t id, const std::string& key) { return {{"uniqid", std::to_string(id)}, {"loginkey", key}}; }

// Takes the body by value, so a test can derive many requests from one keys object without
// changing it.
json with(json j, const char* k, const std::string& v) {
    j[k] = v;
    return j;
}

// Every row the reward paths may touch, as text, to compare before and after (read through
// the store, so it holds on either backend).
std::string snapshot(Harness& h) {
    struct Query {
        const char* sql;
        // Must equal the number of columns in the SELECT, since the loop below reads exactly that
        // many. The ORDER BY in each query keeps two snapshots of unchanged tables identical.
        int columns;
    };
    static const Query queries[] = {
        {"SELECT id, medal, gift, spin, ads_count, ads_day, spin_free, spin_ads_used, daily_spin_day, charge_at FROM players "
         "ORDER BY id",
         10},
        {"SELECT ad_id, player_id, kind, state FROM ad_views ORDER BY id", 4},
        {"SELECT to_id, kind, amount, taken FROM gifts ORDER BY id", 4},
        {"SELECT player_id, avkey, rewarded FROM achievements ORDER BY player_id, avkey", 3},
    };
    std::string out;
    auto db = h.srv().store().pool().lease();
    for (const Query& q : queries) {
        server::Statement& s = db->prepare(q.sql);
        while (s.step()) {
            for (int i = 0; i < q.columns; ++i) out += s.columnText(i) + ",";
            out += "\n";
        }
        s.reset();
        // Marks the end of each table, so a row that vanished from one and appeared in the next
        // cannot give the same text.
        out += "--\n";
    }
    return out;
}

// Serves an advert of `slot` and reports it watched once it has run its length.
std::string watchAd(Harness& h, const json& keys, const char* slot) {
    // Returns the advert's id, or an empty string if serving or confirming was refused. Nothing
    // sleeps: the harness clock is moved forward by the length the server announced, which also
    // shifts time for everything else in the test.
    auto ad = h.post("GetRewardAd.php", with(keys, "slot", slot));
    if (code(ad) != "S0") return "";
    const std::string id = (*ad)["adid"];
    h.now += std::stoi((*ad)["seconds"].get<std::string>());
    return code(h.post("RewardAdDone.php", with(keys, "adid", id))) == "S0" ? id : "";
}

TEST(RewardedAds, AWatchedAdvertPaysOneFreeChargeAndNoMore) {
    Harness h;
    auto [id, key] = h.signUp("ada");
    const json keys = keysOf(id, key);
    // Without an advert the charge that used to be free is refused.
    EXPECT_EQ(code(h.post("FreeAdCharge.php", with(keys, "checkcnt", "0"))), "E10");

    auto ad = h.post("GetRewardAd.php", with(keys, "slot", "freecoin"));
    ASSERT_EQ(code(ad), "S0");
    EXPECT_EQ((*ad)["rewardtype"], "coins");
    EXPECT_FALSE((*ad)["headline"].get<std::string>().empty());
    // One body serves for the early, the timely and the repeated confirmation, so only the clock
    // and the advert's state can change the answer.
    const json done = with(keys, "adid", (*ad)["adid"].get<std::string>());
    // One second short of the full length must be refused. The later step of 1 lands exactly on it
    // and is accepted, so the limit is inclusive.
    h.now += h.config.adSeconds - 1;
    EXPECT_EQ(code(h.post("RewardAdDone.php", done)), "E10");  // closed before the end
    // The refused confirmation must not have counted as a watch either.
    EXPECT_EQ(code(h.post("FreeAdCharge.php", keys)), "E10");
    h.now += 1;
    EXPECT_EQ(code(h.post("RewardAdDone.php", done)), "S0");
    EXPECT_EQ(code(h.post("RewardAdDone.php", done)), "E10");  // the same watch again

    // Read after the confirmation and before the charge, so the difference is what the charge
    // alone paid.
    const std::int64_t before = h.srv().store().get(id)->medal;
    auto paid = h.post("FreeAdCharge.php", keys);
    ASSERT_EQ(code(paid), "S0");
    EXPECT_EQ((*paid)["adscnt"], "1");
    EXPECT_EQ((*paid)["medal"], std::to_string(before + h.config.freeAdCharge));
    EXPECT_EQ(code(h.post("FreeAdCharge.php", keys)), "E10");  // replayed
    EXPECT_EQ(h.srv().store().get(id)->medal, before + h.config.freeAdCharge);
    EXPECT_EQ(h.srv().store().get(id)->adsCount, 1);
}

TEST(RewardedAds, FiveAdvertChargesADayThenNoAdvertUntilTomorrow) {
    Harness h;
    auto [id, key] = h.signUp("bea");
    const json keys = keysOf(id, key);
    // Each charge needs its own watched advert, and adscnt reports how many were paid that day,
    // from 1 to 5.
    for (int i = 1; i <= 5; ++i) {
        ASSERT_FALSE(watchAd(h, keys, "freecoin").empty()) << i;
        auto r = h.post("FreeAdCharge.php", keys);
        ASSERT_EQ(code(r), "S0");
        EXPECT_EQ((*r)["adscnt"], std::to_string(i));
    }
    // With the day's charges used up the player is refused at the advert itself, before watching
    // one that could not pay.
    EXPECT_EQ(code(h.post("GetRewardAd.php", with(keys, "slot", "freecoin"))), "E10");
    EXPECT_EQ(code(h.post("FreeAdCharge.php", keys)), "E10");
    // Other slots keep their own counts.
    EXPECT_FALSE(watchAd(h, keys, "freespin").empty());
    // A full day forward always lands on the next date, whatever hour the clock showed. The count
    // then restarts, so the first charge answers 1 and not 6.
    h.now += 24 * 3600;
    ASSERT_FALSE(watchAd(h, keys, "freecoin").empty());
    auto r = h.post("FreeAdCharge.php", keys);
    ASSERT_EQ(code(r), "S0");
    EXPECT_EQ((*r)["adscnt"], "1");
}

TEST(RewardedAds, ForgedRequestsLeaveTheDatabaseUnchanged) {
    Harness h;
    auto [id, key] = h.signUp("cid");
    auto [other, otherKey] = h.signUp("dot");
    const json keys = keysOf(id, key), otherKeys = keysOf(other, otherKey);
    h.srv().store().setBalances(id, 0, 100, 0);
    // The player holds one watched "spindaily" advert, one consumed "coins" advert and one
    // served advert that was never finished; the other player holds a served advert.
    const std::string spinAd = watchAd(h, keys, "freespin");
    const std::string usedAd = watchAd(h, keys, "freecoin");
    ASSERT_EQ(code(h.post("FreeAdCharge.php", keys)), "S0");
    auto open = h.post("GetRewardAd.php", with(keys, "slot", "sendcoin"));
    auto otherAd = h.post("GetRewardAd.php", with(otherKeys, "slot", "freecoin"));
    ASSERT_TRUE(!spinAd.empty() && !usedAd.empty() && code(open) == "S0" && code(otherAd) == "S0");
    // The mission is completed but its reward is left unclaimed, so in the case with another
    // player's key only the key stands in the way of a payment.
    ASSERT_EQ(code(h.post("SetAchievList.php", with(keys, "avkey", "ACHIEV_BELL_4"))), "S0");
    // Both served adverts have now run their length. The other player's advert is therefore
    // refused because of its owner and not because it was confirmed too early.
    h.now += h.config.adSeconds;

    struct Case {
        const char* what;
        const char* endpoint;
        json body;
        // ES answers a key that does not fit the player, E1 a slot or mission that does not exist,
        // and E10 a known request whose condition is not met.
        const char* expect;
    } cases[] = {
        {"another player's key", "ADFreeDailySpin.php", keysOf(id, otherKey), "ES"},
        {"another player's key", "AchievReward.php", with(keysOf(id, otherKey), "avkey", "ACHIEV_BELL_4"), "ES"},
        {"no key", "GetDailySpinReward.php", {{"uniqid", std::to_string(id)}}, "ES"},
        {"made-up advert id", "RewardAdDone.php", with(keys, "adid", "0123456789abcdef0123456789abcdef"), "E10"},
        {"another player's advert", "RewardAdDone.php", with(keys, "adid", (*otherAd)["adid"].get<std::string>()), "E10"},
        {"replayed confirmation", "RewardAdDone.php", with(keys, "adid", usedAd), "E10"},
        {"replayed confirmation", "RewardAdDone.php", with(keys, "adid", spinAd), "E10"},
        {"replayed reward", "FreeAdCharge.php", with(keys, "checkcnt", "0"), "E10"},
        {"reward of the wrong slot", "FreeAdCharge.php", keys, "E10"},
        {"unknown slot", "GetRewardAd.php", with(keys, "slot", "jackpot"), "E1"},
        {"mission not completed", "AchievReward.php", with(keys, "avkey", "ACHIEV_DRAGON_4"), "E10"},
        {"no such mission", "AchievReward.php", with(keys, "avkey", "ACHIEV_FREE_MONEY"), "E1"},
        {"no such mission", "SetAchievList.php", with(keys, "avkey", "x' OR 1=1 --"), "E1"},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so a change made by one request is reported against that
        // request only.
        const std::string before = snapshot(h);
        EXPECT_EQ(code(h.post(c.endpoint, c.body)), c.expect) << c.what << " " << c.endpoint;
        EXPECT_EQ(snapshot(h), before) << c.what << " " << c.endpoint;
    }
    // Past the watch limit the advert never counts.
    h.now += h.config.adWatchLimit;
    const std::string before = snapshot(h);
    // This advert is the player's own and was never confirmed, so its age is the one thing left to
    // refuse it.
    EXPECT_EQ(code(h.post("RewardAdDone.php", with(keys, "adid", (*open)["adid"].get<std::string>()))), "E10");
    EXPECT_EQ(snapshot(h), before);
}

TEST(RewardedAds, ConcurrentClaimsOfOneAdvertPayOnce) {
    Harness h;
    auto [id, key] = h.signUp("eve");
    const json keys = keysOf(id, key);
    ASSERT_FALSE(watchAd(h, keys, "freecoin").empty());
    const std::int64_t before = h.srv().store().get(id)->medal;
    // Counted from eight threads at once, hence atomic. It is read only after all of them are
    // joined.
    std::atomic<int> paid{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (code(h.post("FreeAdCharge.php", keys)) == "S0") ++paid;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(paid.load(), 1);
    // Checks the balance as well as the answers: a second payment behind a refusal would show
    // here.
    EXPECT_EQ(h.srv().store().get(id)->medal, before + h.config.freeAdCharge);
}

TEST(RewardedAds, SignerSecretIsTheServersOwnAndChecksEveryByte) {
    testing_server::TempDir dir;
    server::ServerConfig cfg;
    cfg.dataDir = dir.path.string();
    server::AdSigner signer(cfg);
    // The struct keyword is needed because stat also names the function called on the next line.
    struct stat st {};
    ASSERT_EQ(::stat((dir.path / "ad-secret.key").c_str(), &st), 0);
    // The mask leaves only the permission bits; 0600 means the owner may read and write and nobody
    // else has access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = "ad_id=ab&user_id=4&reward_type=coins&timestamp=1";
    const std::string sig = signer.sign(text);
    EXPECT_TRUE(signer.verify(text, sig));
    EXPECT_TRUE(server::AdSigner(cfg).verify(text, sig));  // the kept secret is reused
    std::string tampered = sig;
    // Picks a different character whatever the first one is, so the signature is certain to
    // change.
    tampered[0] = tampered[0] == 'a' ? 'b' : 'a';
    EXPECT_FALSE(signer.verify(text, tampered));
    EXPECT_FALSE(signer.verify("ad_id=ab&user_id=5&reward_type=coins&timestamp=1", sig));
    // A secret set in the configuration is used in place of the one kept in the data directory, so
    // the earlier signature no longer verifies.
    cfg.adSecret = "00112233445566778899aabbccddeeff";
    EXPECT_FALSE(server::AdSigner(cfg).verify(text, sig));
    // A secret this short must stop construction with an exception.
    cfg.adSecret = "short";
    EXPECT_THROW(server::AdSigner{cfg}, std::runtime_error);
}

std::int64_t giftsOf(Harness& h, std::int64_t id, const std::string& kind) {
    auto db = h.srv().store().pool().lease();
    // SUM over no rows is NULL, which COALESCE turns into 0. A result of -1 therefore means the
    // query gave no row at all, not that the player has no gifts. Taken and untaken gifts both
    // count.
    server::Statement& s = db->prepare("SELECT COALESCE(SUM(amount), 0) FROM gifts WHERE to_id=? AND kind=?");
    s.bind(1, id).bind(2, kind);
    const std::int64_t n = s.step() ? s.columnInt(0) : -1;
    s.reset();
    return n;
}

TEST(DailySpin, OneSpinADayPlusOnePerAdvertEachPayingItsLabel) {
    Harness h;
    std::int64_t id = 0;
    std::string key;
    std::tie(id, key) = h.signUp("fay");  // not a binding: lambdas below capture them
    const json keys = keysOf(id, key);
    auto info = [&] { return *h.post("GetUserInfo.php", {{"uid", id}, {"loginkey", key}}); };
    // Here "0" means a spin is available and "1" that it has been used.
    EXPECT_EQ(info()["dailySpin"], "0");
    std::map<std::string, std::int64_t> expected;
    auto spinOnce = [&] {
        auto r = h.post("GetDailySpinReward.php", keys);
        if (code(r) != "S0") return code(r);
        const int stop = (*r)["stopidx"].get<int>();
        EXPECT_TRUE(stop >= 0 && stop < 10) << stop;
        // The server answers only where the wheel stopped. The matching entry of the prize table
        // says what that stop must pay, and the sums are compared with the stored gifts at the
        // end. An entry without a kind pays nothing.
        const auto& prize = server::DailySpin::prizes()[static_cast<std::size_t>(stop)];
        if (prize.kind) expected[prize.kind] += prize.amount;
        return std::string("S0");
    };
    EXPECT_EQ(spinOnce(), "S0");
    // S1 is the answer when no spin is left, and it adds nothing to the expected sums.
    EXPECT_EQ(spinOnce(), "S1");
    EXPECT_EQ(info()["dailySpin"], "1");
    EXPECT_EQ(code(h.post("ADFreeDailySpin.php", keys)), "E10");  // no advert watched
    for (int i = 1; i <= 5; ++i) {
        ASSERT_FALSE(watchAd(h, keys, "freespin").empty()) << i;
        // Watching alone gives no spin: this call spends the advert and makes the spin available
        // again, so dailySpin returns to "0". The two spins that follow show it was worth exactly
        // one.
        auto r = h.post("ADFreeDailySpin.php", keys);
        ASSERT_EQ(code(r), "S0");
        EXPECT_EQ((*r)["freeCount"], std::to_string(i));
        EXPECT_EQ(info()["dailySpin"], "0");
        EXPECT_EQ(spinOnce(), "S0");
        EXPECT_EQ(spinOnce(), "S1");
    }
    EXPECT_EQ(info()["spinFree"], "5");
    EXPECT_EQ(code(h.post("GetRewardAd.php", with(keys, "slot", "freespin"))), "E10");
    // A kind that was never won is created as 0 by the map lookup, which matches the 0 that
    // giftsOf gives for no rows.
    for (const char* kind : {"ccoin", "gcoin"}) EXPECT_EQ(giftsOf(h, id, kind), expected[kind]) << kind;
    // A new day: the spin and the counters start again.
    h.now += 24 * 3600;
    EXPECT_EQ(info()["dailySpin"], "0");
    EXPECT_EQ(info()["spinFree"], "0");
    EXPECT_EQ(spinOnce(), "S0");
}

TEST(DailySpin, TheOddsAreASettingAndEverySegmentIsReachable) {
    // Declared before the harness, so it is destroyed after it and the directory outlives the
    // server.
    auto dir = std::make_unique<testing_server::TempDir>();
    auto cfg = testing_server::testConfig(dir->path.string());
    // Only index 5 has any weight, so the stop is certain and the exact prize, 5000 ccoin, can be
    // checked. The odds must be set before the harness is built from this configuration.
    cfg.dailySpinOdds = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    Harness h(cfg);
    auto [id, key] = h.signUp("gil");
    auto r = h.post("GetDailySpinReward.php", keysOf(id, key));
    ASSERT_EQ(code(r), "S0");
    EXPECT_EQ((*r)["stopidx"], 5);
    EXPECT_EQ(giftsOf(h, id, "ccoin"), 5000);

    std::string error;
    server::ServerConfig parsed;
    const std::string file = dir->path.string() + "/odds.json";
    // Three values instead of ten, weights that are all zero and leave nothing to draw, and a
    // negative weight.
    for (const char* bad : {R"({"dailySpinOdds":[1,2,3]})", R"({"dailySpinOdds":[0,0,0,0,0,0,0,0,0,0]})",
                            R"({"dailySpinOdds":[1,1,1,1,1,1,1,1,1,-1]})"}) {
        // The temporary stream closes at the end of this statement, so the text is on file before
        // it is loaded. Each round overwrites the previous one.
        std::ofstream(file) << bad;
        EXPECT_FALSE(server::loadConfigFile(file, parsed, error)) << bad;
    }
}

TEST(Missions, ACompletedMissionPaysOnceEvenWhenAskedTwiceAtOnce) {
    Harness h;
    // Signed in with ID and password, then joined the games service from the lobby: its
    // identity is not stored for the player, and the achievement is still recorded.
    auto [id, key] = h.signUp("hal");
    const json keys = with(keysOf(id, key), "id", "g-joined-later");
    ASSERT_EQ(code(h.post("SetAchievList.php", with(keys, "avkey", "ACHIEV_DAILY_SPIN"))), "S0");
    auto list = h.post("GetAchievList.php", keys);
    ASSERT_EQ(code(list), "S0");
    ASSERT_EQ((*list)["achiev"].size(), 1u);
    EXPECT_EQ((*list)["achiev"][0]["akey"], "ACHIEV_DAILY_SPIN");
    // A recorded mission starts with rwd "0"; it turns to "1" once its reward has been paid.
    EXPECT_EQ((*list)["achiev"][0]["rwd"], "0");

    std::atomic<int> paid{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] {
            if (code(h.post("AchievReward.php", with(keys, "avkey", "ACHIEV_DAILY_SPIN"))) == "S0") ++paid;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(paid.load(), 1);
    // The reward arrives as a gcoin gift, and the sum equals a single missionReward although six
    // threads asked for it.
    EXPECT_EQ(giftsOf(h, id, "gcoin"), h.config.missionReward);
    EXPECT_EQ((*h.post("GetAchievList.php", keys))["achiev"][0]["rwd"], "1");
    EXPECT_EQ(code(h.post("GetAchievList.php", keysOf(id, "wrong"))), "ES");
}

}  // namespace

namespace {

TEST(RewardedAds, AGCoinSendSpendsOneWatchedSendCoinAdvert) {
    Harness h;
    auto [id, key] = h.signUp("ian");
    auto [friendId, friendKey] = h.signUp("jon");
    (void)friendKey;
    h.srv().store().setBalances(id, 0, 100, 1000);
    // Friendship is stored as two rows, one for each direction. The ids are copied into a and b
    // because structured bindings cannot be captured by a lambda before C++20.
    h.srv().store().writes().run([&, a = id, b = friendId](server::Database& db) {
        for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}})
            db.prepare("INSERT INTO friends(player_id, friend_id, state, at) VALUES (?, ?, 1, 0)").bind(1, from).bind(2, to).exec();
    });
    // With sendtype "1" the amount is taken from the GCoin balance, although the field is still
    // called ccoin: 1000 less 300 leaves the 700 checked below.
    const json send = {{"uniqid", std::to_string(id)}, {"othuniqid", std::to_string(friendId)}, {"sendtype", "1"},
                       {"ccoin", "300"}, {"loginkey", key}};
    // Without an advert the send is refused and nothing moves; a free-coin advert does not count.
    ASSERT_FALSE(watchAd(h, keysOf(id, key), "freecoin").empty());
    std::string before = snapshot(h);
    EXPECT_NE(code(h.post("SendToCoin.php", send)), "S0");
    EXPECT_EQ(snapshot(h), before);

    ASSERT_FALSE(watchAd(h, keysOf(id, key), "sendcoin").empty());
    auto sent = h.post("SendToCoin.php", send);
    ASSERT_EQ(code(sent), "S0");
    EXPECT_EQ((*sent)["gift"], "700");
    before = snapshot(h);
    // The remaining 700 would cover another 300, so the balance is not what refuses this send.
    EXPECT_NE(code(h.post("SendToCoin.php", send)), "S0");  // the advert is spent
    EXPECT_EQ(snapshot(h), before);
}

}  // namespace
