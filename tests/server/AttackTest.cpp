// Attacks a hostile player would try against the real server on loopback, each kept as a
// regression: taking an account over, signing in with somebody's public games id, guessing
// passwords, reading balances over the game link, and numbers that overflow.
#include <gtest/gtest.h>
#include <httplib.h>

#include "ServerHarness.h"
#include "crypto/PasswordHash.h"
#include "game/GameServer.h"
#include "storage/PlayerStore.h"
#include "web/WebApi.h"

namespace {

using nlohmann::json;
using testing_server::GameClient;
using testing_server::Harness;

std::string code(const std::optional<json>& j) { return j ? j->value("code", std::string("<none>")) : "<transport>"; }

std::int64_t joinAccount(Harness& h, const std::string& account) {
    auto joined = h.post("Join.php", {{"id", account}, {"pwd", "pass-" + account}, {"email", account + "@example.com"}});
    EXPECT_EQ(code(joined), "S0");
    return joined ? std::stoll((*joined)["uniqid"].get<std::string>()) : 0;
}

json login(Harness& h, const std::string& account, const std::string& pwd) {
    auto a = h.post("Login.php", {{"id", account}, {"pwd", pwd}});
    return a ? *a : json::object();
}

TEST(Takeover, PollingGetUserInfoAfterTheVictimsSignInGetsNothing) {
    Harness h;
    const std::int64_t victim = joinAccount(h, "victim");
    json signedIn = login(h, "victim", "pass-victim");
    ASSERT_EQ(signedIn["code"], "S0");
    const std::string grant = signedIn["grant"];
    EXPECT_EQ(grant.size(), 32u);
    // The attacker polls with every guess it can make while the victim's grant is open.
    const std::vector<json> attempts = {
        {{"uid", victim}, {"loginkey", "ATTACKER-KEY-1"}},
        {{"uid", std::to_string(victim)}, {"loginkey", "ATTACKER-KEY-2"}, {"grant", ""}},
        {{"uid", victim}, {"loginkey", "ATTACKER-KEY-3"}, {"grant", std::string(32, '0')}},
        {{"uid", victim}, {"loginkey", "ATTACKER-KEY-4"}, {"grant", grant.substr(0, 31)}},
    };
    for (int round = 0; round < 25; ++round)
        for (const json& a : attempts) ASSERT_EQ(code(h.post("GetUserInfo.php", a)), "E2") << a.dump();
    // The rightful client still signs in with its grant, once.
    auto info = h.post("GetUserInfo.php", {{"uid", victim}, {"loginkey", "VICTIM-KEY"}, {"grant", grant}});
    ASSERT_EQ(code(info), "S0");
    EXPECT_TRUE(h.srv().store().keyMatches(victim, "VICTIM-KEY"));
    EXPECT_EQ(code(h.post("GetUserInfo.php", {{"uid", victim}, {"loginkey", "ATTACKER-KEY-5"}, {"grant", grant}})), "E2");
    EXPECT_TRUE(h.srv().store().keyMatches(victim, "VICTIM-KEY"));
}

TEST(Takeover, AGrantIsBoundToItsPlayerAndExpires) {
    Harness h;
    const std::int64_t a = joinAccount(h, "anna"), b = joinAccount(h, "bert");
    json annaIn = login(h, "anna", "pass-anna");
    // Bert's id with Anna's grant installs nothing.
    EXPECT_EQ(code(h.post("GetUserInfo.php", {{"uid", b}, {"loginkey", "STOLEN"}, {"grant", annaIn["grant"]}})), "E2");
    // A grant past its five minutes installs nothing either.
    h.now += 301;
    EXPECT_EQ(code(h.post("GetUserInfo.php", {{"uid", a}, {"loginkey", "LATE"}, {"grant", annaIn["grant"]}})), "E2");
    // Registration answers a grant of its own.
    auto joined = h.post("Join.php", {{"id", "cleo"}, {"pwd", "pass-cleo"}, {"email", "c@example.com"}});
    ASSERT_EQ(code(joined), "S0");
    EXPECT_EQ(code(h.post("GetUserInfo.php",
                          {{"uid", (*joined)["uniqid"]}, {"loginkey", "CLEO-KEY"}, {"grant", (*joined)["grant"]}})),
              "S0");
}

TEST(GamesSignIn, APublicIdSignsNobodyInAndWritesNeedTheSession) {
    Harness h;
    httplib::Client cli("127.0.0.1", h.srv().httpPort());
    auto signin = [&](const json& body) { return cli.Post("/games/signin", body.dump(), "application/json"); };
    auto first = signin({{"name", "Dory"}});
    ASSERT_TRUE(first && first->status == 200);
    json dory = json::parse(first->body);
    const std::string gid = dory["id"], secret = dory["secret"], token = dory["token"];
    // The name is taken: without its secret, or with a wrong one, the sheet refuses.
    for (const json& body : {json{{"name", "Dory"}}, json{{"name", "Dory"}, {"secret", "guess"}}}) {
        auto r = signin(body);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403) << body.dump();
    }
    auto back = signin({{"name", "Dory"}, {"secret", secret}});
    ASSERT_TRUE(back && back->status == 200);
    EXPECT_EQ(json::parse(back->body)["id"], gid);
    EXPECT_FALSE(json::parse(back->body).contains("secret"));

    // The web sign-in: a bare id, a made-up token or another identity's token get nothing.
    auto other = json::parse(signin({{"name", "Marlin"}})->body);
    struct Case {
        json request;
        const char* expected;
    };
    const Case cases[] = {
        {{{"id", gid}, {"name", "Dory"}}, "E2"},
        {{{"id", gid}, {"name", "Dory"}, {"token", std::string(32, 'a')}}, "E2"},
        {{{"id", gid}, {"name", "Dory"}, {"token", other["token"]}}, "E2"},
        {{{"id", gid}, {"name", "Dory"}, {"token", token}}, "S0"},
    };
    for (const Case& c : cases) EXPECT_EQ(code(h.post("GoogleLogin_New.php", c.request)), c.expected) << c.request.dump();
    // A session lasts a day.
    h.now += 24 * 3600 + 1;
    EXPECT_EQ(code(h.post("GoogleLogin_New.php", {{"id", gid}, {"name", "Dory"}, {"token", token}})), "E2");
    h.now -= 24 * 3600 + 1;

    // The service's writes: without a session, or with a negative score, refused.
    struct Write {
        const char* path;
        json body;
        int status;
    };
    const Write writes[] = {
        {"/games/score", {{"id", gid}, {"board", "ccoin"}, {"name", "Dory"}, {"score", -5}}, 403},
        {"/games/score", {{"token", "nope"}, {"board", "ccoin"}, {"name", "Dory"}, {"score", 5}}, 403},
        {"/games/score", {{"token", token}, {"board", "ccoin"}, {"name", "Dory"}, {"score", -5}}, 400},
        {"/games/score", {{"token", token}, {"board", "ccoin"}, {"name", "Dory"}, {"score", 70}}, 200},
        {"/games/progress", {{"id", gid}, {"achiev", 3}, {"value", 100}}, 403},
        {"/games/progress", {{"token", token}, {"achiev", 3}, {"value", 100}}, 200},
    };
    for (const Write& w : writes) {
        auto r = cli.Post(w.path, w.body.dump(), "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, w.status) << w.path << " " << w.body.dump();
    }
    auto board = json::parse(cli.Get("/games/leaderboard?board=ccoin")->body)["entries"];
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0]["score"], 70);

    // "SetAchievList.php" needs the player's key: a games id alone records nothing.
    EXPECT_EQ(code(h.post("SetAchievList.php", {{"id", gid}, {"avkey", "ACHIEV_BELL_4"}})), "ES");
}

TEST(PasswordGuessing, AnAccountLocksWithGrowingDelays) {
    Harness h;
    joinAccount(h, "gina");
    // Three free wrong guesses, then every further one locks the account for longer.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(login(h, "gina", "wrong")["code"], "E2");
    EXPECT_EQ(login(h, "gina", "wrong")["code"], "E2");            // the 4th counts and locks for 1 s
    EXPECT_EQ(login(h, "gina", "pass-gina")["code"], "E5");        // even the right password waits
    h.now += 1;
    EXPECT_EQ(login(h, "gina", "wrong")["code"], "E2");            // the 5th locks for 2 s
    h.now += 1;
    EXPECT_EQ(login(h, "gina", "pass-gina")["code"], "E5");
    h.now += 1;
    EXPECT_EQ(login(h, "gina", "pass-gina")["code"], "S0");        // the lock ran out; the count starts afresh
    for (int i = 0; i < 3; ++i) EXPECT_EQ(login(h, "gina", "wrong")["code"], "E2");
    // The count lives in the database, so another server process on the same data sees it.
    auto db = h.srv().store().pool().lease();
    server::Statement& s = db->prepare("SELECT failures FROM signin_failures WHERE player_id = ?");
    s.bind(1, std::int64_t{4});
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnInt(0), 3);
    s.reset();
}

TEST(PasswordGuessing, OneAddressLocksAcrossAccountsAndChangePassCountsToo) {
    Harness h;
    const std::int64_t id = joinAccount(h, "hugo");
    // Ten free attempts from one address, spread over unknown accounts and password changes.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(login(h, "nobody" + std::to_string(i), "guess")["code"], "E2");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(code(h.post("ChangePass.php", {{"uniqid", std::to_string(id)}, {"oldpwd", "guess" + std::to_string(i)},
                                                 {"newpwd", "mine-now"}})),
                  "E2");
    EXPECT_EQ(login(h, "nobody9", "guess")["code"], "E2");
    EXPECT_EQ(login(h, "nobody10", "guess")["code"], "E2");
    EXPECT_EQ(login(h, "nobody11", "guess")["code"], "E2");  // the 11th locks the address for 1 s
    EXPECT_EQ(login(h, "hugo", "pass-hugo")["code"], "E5");
    EXPECT_EQ(code(h.post("ChangePass.php", {{"uniqid", std::to_string(id)}, {"oldpwd", "pass-hugo"}, {"newpwd", "x-new"}})),
              "E5");
    h.now += 2;
    EXPECT_EQ(code(h.post("ChangePass.php", {{"uniqid", std::to_string(id)}, {"oldpwd", "pass-hugo"}, {"newpwd", "x-new"}})),
              "S0");
}

TEST(PasswordGuessing, AWrongPasswordCostsWhatAnUnknownAccountCosts) {
    // Cost is counted in key-derivation rounds, not timed: an unknown account must pay full
    // verifications against the dummy hash, at the same work factor as a real account.
    auto cfg = testing_server::testConfig("");
    cfg.passwordIterations = 1000;
    testing_server::TempDir dir;
    cfg.dataDir = dir.path.string();
    cfg.catalogueDir = cfg.dataDir + "/catalogue";
    Harness h(cfg);
    const std::int64_t ivan = joinAccount(h, "ivan");
    auto roundsOf = [&](const std::string& endpoint, const json& body) {
        h.now += 1000;  // past any lock-out
        const std::uint64_t before = h.srv().hasher().roundsRun();
        EXPECT_EQ(code(h.post(endpoint, body)), "E2") << endpoint << " " << body.dump();
        return h.srv().hasher().roundsRun() - before;
    };
    struct Case {
        const char* endpoint;
        json wrongPassword, unknownAccount;
        std::uint64_t verifications;  // the stored password and a reset's temporary one, or the old one
    };
    const Case cases[] = {
        {"Login.php", {{"id", "ivan"}, {"pwd", "not-it"}}, {{"id", "no-such-account"}, {"pwd", "not-it"}}, 2},
        {"ChangePass.php", {{"uniqid", std::to_string(ivan)}, {"oldpwd", "not-it"}, {"newpwd", "other"}},
         {{"uniqid", "987654"}, {"oldpwd", "not-it"}, {"newpwd", "other"}}, 1},
    };
    for (const Case& c : cases) {
        const std::uint64_t wrong = roundsOf(c.endpoint, c.wrongPassword);
        const std::uint64_t unknown = roundsOf(c.endpoint, c.unknownAccount);
        EXPECT_EQ(wrong, c.verifications * 1000) << c.endpoint;
        EXPECT_EQ(unknown, wrong) << c.endpoint;
    }
}

TEST(GameLinkUserData, AnsweredOnlyForASignedInPlayerAtItsAddress) {
    Harness h;
    const auto& ep = h.srv().gameEndpoints();
    auto [player, key] = h.signUp("jules");
    const std::int64_t neverSignedIn = joinAccount(h, "kim");
    struct Case {
        const char* what;
        std::int64_t uid;
        const char* from;
        bool answered;
    };
    const Case cases[] = {
        {"unknown id", 999, "", false},
        {"a player who never signed in", neverSignedIn, "", false},
        {"a signed-in player, asked from another address", player, "127.0.0.9", false},
        {"a signed-in player, from its own address", player, "", true},
    };
    for (const Case& c : cases) {
        GameClient client(ep[0].host, ep[0].port, c.from);
        ASSERT_TRUE(client.connected()) << c.what;
        client.getUserData(c.uid, 0);
        auto answer = client.waitFor(GameMessages::GET_USERDATA);  // a refusal closes the link at once
        EXPECT_EQ(answer.has_value(), c.answered) << c.what;
        if (!c.answered) {
            EXPECT_TRUE(client.waitClosed()) << c.what;
            continue;
        }
        GameMessages::UserDataAnswer ud;
        ASSERT_TRUE(GameMessages::decode(GameMessages::Bytes(answer->data(), answer->size()), ud));
        EXPECT_EQ(ud.medals, 10000);  // the real balances, never zeros
    }
}

TEST(Numbers, OutOfRangeIntegersAreRefusedNotWrapped) {
    struct Case {
        json value;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"-42", -42},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"9999999999999999999", std::nullopt},
        {"-9999999999999999999", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"+5", std::nullopt},
        {"5x", std::nullopt},
        {"", std::nullopt},
        {json(9223372036854775807LL), INT64_MAX},
        {json(18446744073709551615ULL), std::nullopt},
        {json(9223372036854775808ULL), std::nullopt},
        {json(1.5), std::nullopt},
    };
    for (const Case& c : cases) {
        json obj{{"n", c.value}};
        EXPECT_EQ(server::jsonInt(obj, "n"), c.expected) << c.value.dump();
    }
    // Through the server: an oversized id is a refusal, not a wrapped id.
    Harness h;
    EXPECT_EQ(code(h.post("GetUserInfo.php", {{"uid", "99999999999999999999"}, {"loginkey", "K"}})), "E1");
    EXPECT_EQ(code(h.post("GiftToCredit.php", {{"uniqid", "9999999999999999999"}, {"loginkey", "K"}, {"ccoin", "1"}})),
              "ES");
}

}  // namespace

namespace {

TEST(GameLinkFlood, CapsPerAddressReapsSilentConnectionsAndAPlayerStillPlays) {
    auto cfg = testing_server::testConfig("");
    testing_server::TempDir dir;
    cfg.dataDir = dir.path.string();
    cfg.catalogueDir = cfg.dataDir + "/catalogue";
    cfg.maxGameConnectionsPerAddress = 20;
    cfg.signInTimeoutMs = 400;
    Harness h(cfg);
    const auto& ep = h.srv().gameEndpoints();
    // A flood from one address: past the cap its connections are closed at once.
    std::vector<std::unique_ptr<GameClient>> flood;
    for (int i = 0; i < 60; ++i) flood.push_back(std::make_unique<GameClient>(ep[0].host, ep[0].port, "127.0.0.5"));
    int refused = 0;
    for (int i = 20; i < 60; ++i) refused += flood[static_cast<std::size_t>(i)]->waitClosed(2000);
    EXPECT_EQ(refused, 40);
    EXPECT_LE(h.srv().game().connectionCount(), 20u);
    // Meanwhile a player from another address signs in and plays, and the web answers.
    auto [id, key] = h.signUp("rita");
    GameClient player(ep[0].host, ep[0].port);
    player.getUserData(id, 0);
    ASSERT_TRUE(player.waitFor(GameMessages::GET_USERDATA));
    player.keyed(GameMessages::MEDAL_DROP_START, key);
    EXPECT_TRUE(player.waitFor(GameMessages::MEDAL_DROP_START));
    EXPECT_EQ(code(h.post("GetSmsGiftCnt.php", {{"uniqid", std::to_string(id)}, {"loginkey", key}})), "S0");
    // Connections that never ask for a player are closed after the sign-in time-out; the
    // signed-in player's stays.
    int reaped = 0;
    for (int i = 0; i < 20; ++i) reaped += flood[static_cast<std::size_t>(i)]->waitClosed(3000);
    EXPECT_EQ(reaped, 20);
    player.keyed(GameMessages::MEDAL_DROP_FINISH, key);
    EXPECT_TRUE(player.waitFor(GameMessages::MEDAL_DROP_FINISH));
}

}  // namespace
