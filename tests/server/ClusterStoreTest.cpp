// The store on both backends, and several server processes on one PostgreSQL database:
// the dialect translation, every shared store operation's SQL on each backend, balances
// kept exact by row locks when two processes change one player, cycles settled only by
// their owner (or by anyone once the owner's heartbeat stopped), and the same-user rule
// across processes over LISTEN/NOTIFY.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "ServerHarness.h"
#include "StoreBackends.h"
#include "core/GameMessages.h"
#include "storage/ClusterNotices.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "storage/SqlDialect.h"
#include "storage/WriteQueue.h"

namespace {

using server::Database;
using server::DatabasePool;
using server::Statement;
using server::PlayerStore;
using testing_server::Backend;
using testing_server::StoreLocation;

TEST(SqlDialect, TranslatesTheWordsThatDiffer) {
    struct Case {
        const char* sqlite;
        const char* postgres;
    };
    // A bare ? takes the number after the highest used so far, so "?2, ?" becomes $2, $3. Question
    // marks inside strings, quoted names and comments are text and stay. MAX and MIN change only
    // with several arguments of their own: MAX(a, MIN(b, 3)) becomes GREATEST and LEAST, while
    // max(c) is an aggregate, and so is MIN(f(d, e)), whose comma belongs to the inner call. The
    // conflict clause has to go before a RETURNING.
    const Case cases[] = {
        {"SELECT a FROM t WHERE x=? AND y=?", "SELECT a FROM t WHERE x=$1 AND y=$2"},
        {"UPDATE t SET a = a - ?1 WHERE id=?2 AND a >= ?1", "UPDATE t SET a = a - $1 WHERE id=$2 AND a >= $1"},
        {"SELECT ?2, ?", "SELECT $2, $3"},
        {"SELECT '?', \"q?\" FROM t WHERE a=? -- why?\n", "SELECT '?', \"q?\" FROM t WHERE a=$1 -- why?\n"},
        {"SELECT 'it''s ?' WHERE a=?", "SELECT 'it''s ?' WHERE a=$1"},
        {"INSERT OR IGNORE INTO t(a) VALUES (?)", "INSERT INTO t(a) VALUES ($1) ON CONFLICT DO NOTHING"},
        {"insert or ignore into t(a) values (?) returning a", "INSERT INTO t(a) values ($1) ON CONFLICT DO NOTHING returning a"},
        {"BEGIN IMMEDIATE", "BEGIN"},
        {"SELECT IFNULL(a, 0), CAST(b AS INTEGER) FROM t", "SELECT COALESCE(a, 0), CAST(b AS BIGINT) FROM t"},
        {"SELECT integer_col FROM t", "SELECT integer_col FROM t"},
        {"SELECT group_concat(id) FROM t", "SELECT STRING_AGG(CAST(id AS TEXT),',') FROM t"},
        {"SELECT MAX(a, MIN(b, 3)), max(c), MIN(f(d, e)) FROM t", "SELECT GREATEST(a, LEAST(b, 3)), max(c), MIN(f(d, e)) FROM t"},
    };
    for (const Case& c : cases) EXPECT_EQ(server::SqlDialect::toPostgres(c.sqlite), c.postgres) << c.sqlite;

    // The sample mixes words to be changed with places where they must survive: the apostrophes in
    // the comment must not be taken for the start of a string, and the default 'INTEGER' is a
    // value, not a type.
    const std::string schema = server::SqlDialect::schemaToPostgres(
        "CREATE TABLE t (\n  id INTEGER PRIMARY KEY AUTOINCREMENT, -- the key; not 'quoted'\n  x REAL NOT NULL,\n"
        "  b BLOB, s TEXT DEFAULT 'INTEGER'\n);\n-- start above the staff ids\n"
        "INSERT INTO sqlite_sequence(name, seq) VALUES ('t', 3);\n");
    EXPECT_NE(schema.find("id BIGSERIAL PRIMARY KEY,"), std::string::npos) << schema;
    EXPECT_NE(schema.find("x DOUBLE PRECISION NOT NULL"), std::string::npos) << schema;
    EXPECT_NE(schema.find("b BYTEA"), std::string::npos) << schema;
    EXPECT_NE(schema.find("DEFAULT 'INTEGER'"), std::string::npos) << schema;
    // SQLite keeps the last number drawn in sqlite_sequence, PostgreSQL in a sequence. After
    // setval to 3 the next id is 4, as on SQLite.
    EXPECT_NE(schema.find("SELECT setval(pg_get_serial_sequence('t', 'id'), 3);"), std::string::npos) << schema;
    // SQLite has no FOR UPDATE, so a statement shared by both backends loses the clause there,
    // along with the space before it.
    EXPECT_EQ(server::SqlDialect::withoutRowLocks("SELECT a FROM t WHERE id=? FOR UPDATE"), "SELECT a FROM t WHERE id=?");
}

class StoreOnBothBackends : public testing_server::StoreBackendTest {};
// Each TEST_P below runs once per backend, and backendName supplies the suffix that tells the two
// runs apart in the results.
INSTANTIATE_TEST_SUITE_P(Backends, StoreOnBothBackends, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         testing_server::backendName);

TEST_P(StoreOnBothBackends, AccountsAndLobbyRewards) {
    // Keep this order of declaration: the pool opens the location and the store works through the
    // pool, and destruction runs in reverse.
    StoreLocation where(GetParam());
    DatabasePool pool(where.location(), 4);
    PlayerStore store(pool, 500);
    // Ids start above the reserved 1..3; a second account of one sign-in id is refused.
    auto a = store.createAccount("ann", "hash-a", "Ann@X.com", 100);
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, 4);
    EXPECT_FALSE(store.createAccount("ann", "h", "o@x.com", 100));
    auto b = store.createAccount("bob", "hash-b", "b@x.com", 100);
    ASSERT_TRUE(b);
    EXPECT_GT(*b, *a);  // PostgreSQL may skip the number the refused one drew
    store.seedReserved(1, "staff", "hs", "staff", 100);
    store.seedReserved(1, "staff", "hs", "staff", 100);  // twice: ignored
    EXPECT_EQ(store.findAccount("staff")->first, 1);
    EXPECT_EQ(store.findAccount("ann")->second, "hash-a");
    EXPECT_EQ(store.idForAccountEmail("ann", "ann@x.com"), a);
    EXPECT_TRUE(store.setNick(*a, "Nemo"));
    // A nickname belongs to one player; Bob is refused the one Ann holds.
    EXPECT_FALSE(store.setNick(*b, "Nemo"));
    EXPECT_TRUE(store.setPasswordHash(*a, "hash-a2"));
    store.setTempPassword(*a, "tmp", 999);
    EXPECT_EQ(store.tempPasswordOf(*a)->second, 999);
    // The Google id alone decides the player: another name or time finds the same account. The
    // compiler may evaluate the two calls in either order, and the check holds both ways.
    EXPECT_EQ(store.playerForGoogle("g-1", "Gee", 100), store.playerForGoogle("g-1", "Gee2", 101));

    // The shared balance operations: gift box reward once a day, G-Coin to C-Coin, debit and credit.
    store.setBalances(*a, 0, 100, 50);
    EXPECT_TRUE(store.dailyReward(*a, "d1", 700, 5));
    // The same day key "d1" a second time is refused, so the gift box holds one gift, not two.
    EXPECT_FALSE(store.dailyReward(*a, "d1", 700, 5));
    EXPECT_EQ(store.giftCount(*a), 1);
    // The balance is 50: asking for 51 is refused and takes nothing, so the full 50 can still be
    // converted and leaves 0.
    EXPECT_FALSE(store.giftToCredit(*a, 51));
    EXPECT_EQ(store.giftToCredit(*a, 50)->gift, 0);
    // These static operations work on the Database handed to the running write, so several of them
    // can share one job. Here 0 + 30 = 30, then 30 - 20 = 10, and a debit of 11 is refused.
    store.writes().run([&](Database& db) {
        EXPECT_EQ(PlayerStore::credit(db, *a, 5, 30).gift, 30);
        EXPECT_EQ(PlayerStore::debitGift(db, *a, 20), 10);
        EXPECT_FALSE(PlayerStore::debitGift(db, *a, 11));
        PlayerStore::deliverGift(db, *b, *a, "gcoin", 10, 9);
    });
    EXPECT_EQ(store.giftCount(*b), 1);
    store.recordAchievement(*a, "av1", 1);
    store.recordAchievement(*a, "av1", 2);  // once
    store.queueMail(*a, "ann@x.com", "s", "body 1", 1);
    store.queueMail(*a, "ann@x.com", "s", "body 2", 2);
    // Queued mail counts in the outbox only, so mailCount stays at 0, while lastMailBody already
    // finds the newest queued text.
    EXPECT_EQ(store.outboxCount(*a), 2);
    EXPECT_EQ(store.lastMailBody(*a), "body 2");
    EXPECT_EQ(store.mailCount(*a), 0);

    // Login keys: the cached key follows a new one.
    store.setLoginKey(*a, "K1");
    EXPECT_TRUE(store.keyMatches(*a, "K1"));
    store.setLoginKey(*a, "K2");
    EXPECT_FALSE(store.keyMatches(*a, "K1"));
    EXPECT_TRUE(store.keyMatches(*a, "K2"));
}

TEST_P(StoreOnBothBackends, MachineCycleAndValuesOfEveryType) {
    StoreLocation where(GetParam());
    DatabasePool pool(where.location(), 4);
    PlayerStore store(pool, 1000);
    const std::int64_t id = *store.createAccount("cy", "h", "c@x.com", 0);
    store.setBalances(id, 3, 1000, 0);
    // The drop costs 100 of the 1000 medals and holds a win of 40 and 2 spins until it is
    // finished.
    EXPECT_EQ(store.startDrop(id, 100, 2, 40, 2), 900);
    EXPECT_EQ(store.startDrop(id, 100, 1, 5, 0), 800);  // the unfinished drop is credited first
    // Both drops are in the totals: 40 + 5 = 45 for the wins and 3 + 2 + 0 = 5 spins. A second
    // finish finds no open drop and is refused.
    EXPECT_EQ(store.finishDrop(id), (std::pair<std::int64_t, std::int64_t>(45, 5)));
    EXPECT_FALSE(store.finishDrop(id));
    // One of the 5 spins is used, leaving 4, and a win of 20 is left pending.
    auto s = store.spin(id, 1, 20, true);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->spin, 4);
    EXPECT_FALSE(s->unclaimedRich);
    // The callback supplies the outcome, which makes the round predictable: a win doubles the
    // pending 20 to 40, and the stored wup begins with the drawn 7.
    EXPECT_TRUE(store.doubleUp(id, [](int) { return std::make_pair(true, 7); }).valid);
    EXPECT_EQ(store.pending(id).win, 40);
    EXPECT_EQ(store.get(id)->wup.substr(0, 4), "7;1;");
    // The spin above was made with its last argument true, which allows one card to be claimed;
    // the second claim is refused. addCard has no such limit, and the same card again raises the
    // collection to 2.
    EXPECT_TRUE(store.richCard(id, 1, 2));
    EXPECT_FALSE(store.richCard(id, 1, 2));
    store.addCard(id, 1, 2);
    EXPECT_EQ(store.collectionCount(id), 2);
    // 45 from the drops plus the pending 40 make 85. Taking again adds nothing, and with no win
    // pending there is nothing to double.
    EXPECT_EQ(store.take(id), 85);
    EXPECT_EQ(store.take(id), 85);
    EXPECT_FALSE(store.doubleUp(id, [](int) { return std::make_pair(true, 1); }).valid);
    EXPECT_TRUE(store.unsettledPlayers().empty());

    // Values of every column type through raw statements, as lobby features write them.
    auto db = pool.lease();
    db->prepare("INSERT INTO items_owned(player_id, kind, item_key, pos_x) VALUES (?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, "fish")
        .bind(3, 7)
        .bindReal(4, 12.5)
        .exec();
    // Ask the same leased connection that ran the insert: both databases keep the last id per
    // connection.
    const std::int64_t item = db->lastInsertId();
    EXPECT_GT(item, 0);
    // The comparison yields an integer on SQLite and a boolean on PostgreSQL, and columnInt must
    // read 1 from either. The insert left out level, so the check that it isn't null covers the
    // column's default.
    Statement& q = db->prepare("SELECT pos_x, kind, item_key > 5, level FROM items_owned WHERE id=?");
    q.bind(1, item);
    ASSERT_TRUE(q.step());
    EXPECT_DOUBLE_EQ(q.columnReal(0), 12.5);
    EXPECT_EQ(q.columnText(1), "fish");
    EXPECT_EQ(q.columnInt(2), 1);
    EXPECT_FALSE(q.columnIsNull(3));
    EXPECT_FALSE(q.step());
    // The statement is only borrowed from the connection by reference, so it is reset before the
    // connection goes on to other work.
    q.reset();
    db->prepare("UPDATE players SET email=? WHERE id=?").bindNull(1).bind(2, id).exec();
    EXPECT_EQ(db->changes(), 1);
    // A NULL email reaches the player record as an empty string.
    EXPECT_EQ(store.get(id)->email, "");
}

// Two processes: two pools and stores on one database, as two server processes would be.
struct TwoProcesses {
    // The database comes first so that it is destroyed last, after the stores and the pools
    // connected to it.
    testing_pg::PgTestDatabase database;
    DatabasePool poolA{database.uri, 8, 2};
    DatabasePool poolB{database.uri, 8, 2};
    PlayerStore a{poolA, 0};
    PlayerStore b{poolB, 0};
};

// Four threads work through each store on the same player. Each spin costs 1 and wins 3, so any
// update lost between the two processes leaves a total that doesn't add up.
TEST(TwoProcessesOnPostgres, ConcurrentChangesOfOnePlayerStayExact) {
    TwoProcesses p;
    constexpr int kThreads = 8, kRounds = 40;
    const std::int64_t id = *p.a.createAccount("both", "h", "b@x.com", 0);
    // 8 * 40 = 320 spins, exactly as many as the threads will use, so no spin may be refused and
    // the balance must end at 0.
    p.a.setBalances(id, kThreads * kRounds, 0, 0);
    std::atomic<std::int64_t> won{0}, converted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            PlayerStore& store = t % 2 ? p.b : p.a;
            for (int i = 0; i < kRounds; ++i) {
                ASSERT_TRUE(store.spin(id, 1, 3, false));
                won += 3;
                // Every other win is left untaken on purpose. The next spin has to credit it, or
                // the final sum would come out short.
                if (i % 2) store.take(id);
                // A conversion is refused while the gift balance is empty, which depends on how
                // the threads interleave, so only those that succeeded are counted.
                if (i % 5 == 0 && store.giftToCredit(id, 1)) ++converted;
            }
        });
    for (auto& t : threads) t.join();
    // One take from each process makes sure that no win is still pending when the totals are read;
    // a take with nothing pending adds nothing.
    p.b.take(id);
    p.a.take(id);
    auto pl = p.b.get(id);
    EXPECT_EQ(pl->spin, 0);
    // 320 spins win 960, and each conversion moves 1 from gift to medal, so the two balances
    // together must still make 960.
    EXPECT_EQ(pl->gift, won.load() - converted.load());
    EXPECT_EQ(pl->medal, converted.load());
    // Failed writes are counted separately on each process, so an error in either queue shows here
    // even if the sums agree.
    EXPECT_EQ(p.a.writes().stats().failed + p.b.writes().stats().failed, 0u);
}

TEST(TwoProcessesOnPostgres, ACycleIsSettledByItsOwnerOrOnceItsOwnerStoppedBeating) {
    TwoProcesses p;
    const std::int64_t id = *p.a.createAccount("own", "h", "o@x.com", 0);
    p.a.setBalances(id, 5, 500, 0);
    // The time is passed in as an argument, so the test can move past the lease without sleeping.
    const std::int64_t now = 1'800'000'000;
    p.a.heartbeat(now, "127.0.0.1:7001");
    p.b.heartbeat(now, "127.0.0.2:7002");
    auto hosts = p.b.liveGameHosts(now, 10);
    // The hosts may come back in any order, so they are sorted before the comparison.
    std::sort(hosts.begin(), hosts.end());
    EXPECT_EQ(hosts, (std::vector<std::string>{"127.0.0.1:7001", "127.0.0.2:7002"}));
    ASSERT_TRUE(p.a.spin(id, 1, 60, false));  // A holds an untaken win
    EXPECT_EQ(p.a.pending(id).owner, p.a.owner());
    // B neither settles A's cycle on a disconnect of its own nor counts it as orphaned.
    EXPECT_FALSE(p.b.settle(id));
    // A's last beat is 5 seconds old here, within the 10 allowed. At now + 11 below it is too old,
    // and its cycle is reported as orphaned.
    EXPECT_TRUE(p.b.orphanedCycles(now + 5, 10).empty());
    EXPECT_EQ(p.b.get(id)->gift, 0);
    // A stops beating: past the lease its cycle is B's to settle, once.
    const auto orphans = p.b.orphanedCycles(now + 11, 10);
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].owner, p.a.owner());
    // The owner read from the list goes along as a condition: a cycle that has changed hands since
    // then must not be settled on its account.
    EXPECT_TRUE(p.b.settleIfOwnedBy(id, orphans[0].owner));
    EXPECT_EQ(p.b.get(id)->gift, 60);
    EXPECT_TRUE(p.b.orphanedCycles(now + 11, 10).empty());
    // The player resumes on B: B claims the next cycle and A may no longer settle it.
    ASSERT_TRUE(p.a.spin(id, 1, 30, false));
    p.b.claimCycle(id);
    EXPECT_FALSE(p.a.settle(id));
    EXPECT_TRUE(p.b.settle(id));
    // The 60 settled earlier plus the new 30. Had A's refused settle paid as well, the sum would
    // be higher.
    EXPECT_EQ(p.b.get(id)->gift, 90);
    p.a.leaveCluster();
    // The time asked about is now, when A's beat would still count as fresh, so A is absent
    // because it left and not because its lease ran out.
    EXPECT_EQ(p.b.liveGameHosts(now, 10), std::vector<std::string>{"127.0.0.2:7002"});
}

TEST(TwoProcessesOnPostgres, ANewKeyOnOneProcessReachesTheOther) {
    TwoProcesses p;
    const std::int64_t id = *p.a.createAccount("keys", "h", "k@x.com", 0);
    // Atomic because the callback can run on a thread other than the one that waits.
    std::atomic<int> heard{0};
    const auto token = p.b.notices().subscribe("key", [&](const std::string& payload) {
        if (payload == std::to_string(id)) ++heard;
    });
    // Polls for up to 500 * 10 ms = 5 s, then asks for exactly n, so a surplus notice that has
    // already arrived fails the check too.
    auto hears = [&](int n) {
        for (int i = 0; i < 500 && heard.load() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return heard.load() == n;
    };
    p.a.setLoginKey(id, "OLD");
    // Wait for the first notice before going on; if it came late, it could be mistaken for the one
    // about the new key.
    EXPECT_TRUE(hears(1));
    EXPECT_TRUE(p.b.keyMatches(id, "OLD"));  // now cached on B
    p.a.setLoginKey(id, "NEW");
    // Until the notice arrives, B may still answer from its cached OLD, so the key is checked only
    // after it.
    EXPECT_TRUE(hears(2));
    // The callback refers to heard, which is destroyed before p and its listener, so the
    // subscription has to end first.
    p.b.notices().unsubscribe(token);
    EXPECT_FALSE(p.b.keyMatches(id, "OLD"));
    EXPECT_TRUE(p.b.keyMatches(id, "NEW"));
}

TEST(TwoProcessesOnPostgres, ACounterChangedOnOneProcessIsReadAgainByTheOthersPoll) {
    // B keeps its counts for an hour: only A's notices can make it read them again.
    testing_pg::PgTestDatabase database;
    DatabasePool poolA{database.uri, 8, 2}, poolB{database.uri, 8, 2};
    PlayerStore a{poolA, 0}, b{poolB, 0, 3'600'000};
    const std::int64_t id = *a.createAccount("polled", "h", "p@x.com", 0);
    std::atomic<int> heard{0};
    const auto token = b.notices().subscribe("poll", [&](const std::string&) { ++heard; });
    auto hears = [&](int n) {
        for (int i = 0; i < 500 && heard.load() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return heard.load() >= n;
    };
    EXPECT_EQ(b.pollCounts(id).gifts, 0);
    a.deliverGift(server::GiftDelivery{id, 0, server::GiftKind::GIFT, 5}, 0);
    ASSERT_TRUE(hears(1));
    EXPECT_EQ(b.pollCounts(id).gifts, 1);
    // A change of players not named one by one reaches B as well.
    {
        auto db = poolA.lease();
        db->prepare("INSERT INTO giveaway(player_id, prize, at) VALUES (?, 0, 0)").bind(1, id).exec();
    }
    a.pollCountsChangedForAll();
    ASSERT_TRUE(hears(2));
    EXPECT_TRUE(b.pollCounts(id).giveawayWaiting);
    b.notices().unsubscribe(token);
}

TEST(TwoProcessesOnPostgres, SignInOnOneServerSends1001ToTheConnectionOnTheOther) {
    testing_pg::PgTestDatabase database;
    testing_server::TempDir dirA, dirB;
    auto configA = testing_server::testConfig(dirA.path.string());
    auto configB = testing_server::testConfig(dirB.path.string());
    // The two servers share the database and nothing else; each has a data directory of its own.
    configA.database = configB.database = database.uri;
    testing_server::Harness serverA(configA), serverB(configB);
    auto [id, key] = serverA.signUp("roam");
    // Server info on either process lists both processes' game listeners.
    auto info = serverB.post("GetServerInfo.php", {{"gamever", "9.9"}});
    ASSERT_TRUE(info);
    // Both processes are configured alike and contribute three listeners each.
    EXPECT_EQ((*info)["serverinfo"].size(), 6u);

    const auto& ep = serverA.srv().gameEndpoints();
    testing_server::GameClient onA(ep[0].host, ep[0].port);
    onA.getUserData(id, 0);
    ASSERT_TRUE(onA.waitFor(GameMessages::GET_USERDATA));
    // Shows that A accepts the first key on this connection, so the error and the close further
    // down come from the second sign-in.
    onA.keyed(GameMessages::TAKE, key);
    ASSERT_TRUE(onA.waitFor(GameMessages::TAKE));

    auto login = serverB.post("Login.php", {{"id", "roam"}, {"pwd", "pass-roam"}});
    ASSERT_TRUE(login);
    // Login alone doesn't replace the key. This call redeems the grant it returned and installs
    // "ON-B-NOW", and that is what A must hear about.
    auto second = serverB.post("GetUserInfo.php",
                               {{"uid", id}, {"loginkey", "ON-B-NOW"}, {"market", "google"}, {"grant", (*login)["grant"]}});
    ASSERT_TRUE(second);
    ASSERT_EQ((*second)["code"], "S0");
    // The longer wait allows for the notice to travel from B through the database to A. The error
    // message has to arrive before the connection is closed.
    EXPECT_TRUE(onA.waitFor(GameMessages::ERROR_MESSAGE, 5000));
    EXPECT_TRUE(onA.waitClosed());
    // The connection on B with the new key plays on.
    const auto& epB = serverB.srv().gameEndpoints();
    testing_server::GameClient onB(epB[0].host, epB[0].port);
    onB.getUserData(id, 0);
    ASSERT_TRUE(onB.waitFor(GameMessages::GET_USERDATA));
    onB.keyed(GameMessages::TAKE, "ON-B-NOW");
    EXPECT_TRUE(onB.waitFor(GameMessages::TAKE));
}

}  // namespace
