/*
 * Tests the server's HTTP side from outside: server list, accounts, lobby calls, uploads,
 * catalogue, games service and restart. Each test starts its own Harness, so accounts and balances
 * do not carry over between tests. Calls to the web API mostly go through post(), which seals the
 * JSON, and are judged by the answer's code; pictures, catalogue and games service are reached
 * with a plain HTTP client. signUp yields the id and login key that keyed calls send along.
 * Balances are set directly in the store, and time passes by changing the harness clock.
 */
#include <gtest/gtest.h>
#include <httplib.h>


#include <thread>
#include <tuple>

#include "ServerHarness.h"
#include "core/Log.h"
#include "crypto/Envelope.h"
#include "storage/PlayerStore.h"

namespace {

using nlohmann::json;
using testing_server::Harness;

// A missing answer or a missing code becomes a text that no test expects, so the comparison fails
// and names the reason.
std::string code(const std::optional<json>& j) { return j ? j->value("code", std::string("<none>")) : "<transport>"; }

// The three entries match the three loopback game hosts of testConfig.
TEST(ServerInfo, ListsEveryGameListenerAndHonoursSwitches) {
    Harness h;
    auto info = h.post("GetServerInfo.php", {{"gamever", "7.0"}});
    ASSERT_EQ(code(info), "S0");
    const auto& list = (*info)["serverinfo"];
    ASSERT_EQ(list.size(), 3u);
    std::set<std::string> hosts;
    for (const auto& e : list) {
        hosts.insert(e["gameip"].get<std::string>());
        // The configuration asks for port 0, so a number above 0 shows that the list names the
        // ports really bound. Ports travel as text, hence the stoi.
        EXPECT_GT(std::stoi(e["gameport"].get<std::string>()), 0);
    }
    // A set drops duplicates, so three members mean three different addresses.
    EXPECT_EQ(hosts.size(), 3u);
    EXPECT_EQ(list[0]["weburl"], "http://127.0.0.1:" + std::to_string(h.srv().httpPort()) + "/Brinewick/");
    EXPECT_EQ(list[0]["imgurl"], "http://127.0.0.1:" + std::to_string(h.srv().httpPort()) + "/img/");
    for (const char* key : {"freecharge", "freeads", "androidurl", "iosurl"}) EXPECT_TRUE(info->contains(key)) << key;
    // The client version decides here: 7.0 was served above, 6.9 gets E4.
    EXPECT_EQ(code(h.post("GetServerInfo.php", {{"gamever", "6.9"}})), "E4");

    // The second server gets a folder below the first one's, so both can run at once without
    // sharing data. As dataDir is not empty, the harness keeps this configuration and its
    // maintenance switch.
    auto cfg = testing_server::testConfig(h.dir->path.string() + "/m");
    cfg.maintenance = true;
    Harness m(cfg);
    EXPECT_EQ(code(m.post("GetServerInfo.php", {{"gamever", "7.0"}})), "E3");
}

// The first three rows each break one rule: a short id, a short password, an address without "@".
// The last two depend on their order, since "alice" must have joined before the same id can be
// refused as taken.
TEST(Accounts, JoinChecksAreRepeatedOnTheServer) {
    Harness h;
    struct Case {
        const char* id;
        const char* pwd;
        const char* email;
        const char* expect;
    } cases[] = {
        {"ab", "secret", "a@b.com", "E1"},    {"alice", "pw", "a@b.com", "E1"},
        {"alice", "secret", "not-mail", "E1"}, {"alice", "secret", "a@b.com", "S0"},
        {"alice", "other", "c@d.com", "E2"},  // the id is taken
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(h.post("Join.php", {{"id", c.id}, {"pwd", c.pwd}, {"email", c.email}})), c.expect) << c.id << "/" << c.pwd;
    // E2 means a wrong password here and a taken id in Join, so a code has to be read together
    // with its endpoint.
    EXPECT_EQ(code(h.post("Login.php", {{"id", "alice"}, {"pwd", "wrong"}})), "E2");
    auto ok = h.post("Login.php", {{"id", "alice"}, {"pwd", "secret"}});
    ASSERT_EQ(code(ok), "S0");
    EXPECT_GE(std::stoll((*ok)["uniqid"].get<std::string>()), 4);  // ids below 4 are reserved
}

TEST(Accounts, ReservedIdsAndDemoSeed) {
    auto cfg = testing_server::testConfig("");
    // The empty data folder makes the harness replace cfg with its own configuration. Settings
    // therefore go into h.config, and before start(), because the demo accounts have to exist once
    // the server is up.
    Harness h(cfg, false);
    h.config.seedDemo = true;
    h.config.demoPassword = "demo-pass";
    ASSERT_TRUE(h.start());
    auto demo = h.post("Login.php", {{"id", "demo1"}, {"pwd", "demo-pass"}});
    ASSERT_EQ(code(demo), "S0");
    // demo1 sits at 2, among the ids below 4 that joined players do not get.
    EXPECT_EQ((*demo)["uniqid"], "2");
    auto [id, key] = h.signUp("bob");
    // The first player to join still gets 4, so the demo accounts have not moved the numbering.
    EXPECT_EQ(id, 4);
}

// The grant from Login is what lets GetUserInfo set a login key. The later calls send no grant, so
// the key alone decides: another key is refused, the current one is accepted.
TEST(Accounts, GetUserInfoNeedsAFreshSignInAndIssuesTheKey) {
    Harness h;
    ASSERT_EQ(code(h.post("Join.php", {{"id", "carol"}, {"pwd", "secret"}, {"email", "c@x.com"}})), "S0");
    auto login = h.post("Login.php", {{"id", "carol"}, {"pwd", "secret"}});
    std::int64_t id = std::stoll((*login)["uniqid"].get<std::string>());
    auto info = h.post("GetUserInfo.php",
                       {{"uid", id}, {"loginkey", "KEY-ONE-0001"}, {"market", "google"}, {"grant", (*login)["grant"]}});
    ASSERT_EQ(code(info), "S0");
    for (const char* k : {"nick", "spin", "medal", "gift", "adscnt", "chargetime", "sendGCoin", "daily", "spinFree",
                          "dailySpin", "badge", "wup"})
        EXPECT_TRUE(info->contains(k)) << k;
    // A new player starts with 10000 medals; amounts come as text in this answer.
    EXPECT_EQ((*info)["medal"], "10000");
    // Without a new sign-in, someone else cannot take the account over by naming its id.
    EXPECT_EQ(code(h.post("GetUserInfo.php", {{"uid", id}, {"loginkey", "THIEF-000001"}})), "E2");
    // The current key holder may fetch again.
    EXPECT_EQ(code(h.post("GetUserInfo.php", {{"uid", id}, {"loginkey", "KEY-ONE-0001"}})), "S0");
    // Keyed calls with another key answer ES.
    EXPECT_EQ(code(h.post("GetSmsGiftCnt.php", {{"uniqid", std::to_string(id)}, {"loginkey", "OLD"}})), "ES");
    // The same call with the current key succeeds, so the ES before it came from the key and not
    // from the endpoint.
    EXPECT_EQ(code(h.post("GetSmsGiftCnt.php", {{"uniqid", std::to_string(id)}, {"loginkey", "KEY-ONE-0001"}})), "S0");
}

// The refusals differ: a name in use gives E10, one of blanks only gives E1. The last call asks
// for a free name without a login key, so the missing key is what brings ES.
TEST(Accounts, NicknamesAreUnique) {
    Harness h;
    auto [a, ka] = h.signUp("dave");
    auto [b, kb] = h.signUp("erin");
    EXPECT_EQ(code(h.post("SetUserNick.php", {{"uniqid", std::to_string(a)}, {"loginkey", ka}, {"nickname", "Shark"}})), "S0");
    EXPECT_EQ(code(h.post("SetUserNick.php", {{"uniqid", std::to_string(b)}, {"loginkey", kb}, {"nickname", "Shark"}})), "E10");
    EXPECT_EQ(code(h.post("SetUserNick.php", {{"uniqid", std::to_string(b)}, {"loginkey", kb}, {"nickname", "   "}})), "E1");
    EXPECT_EQ(code(h.post("SetUserNick.php", {{"uniqid", std::to_string(b)}, {"nickname", "Whale"}})), "ES");
}

TEST(Accounts, FindPassQueuesMailAndNeverLogsThePassword) {
    Harness h;
    auto [id, key] = h.signUp("frank");
    std::vector<std::string> lines;
    // Collects the log lines while both requests run. The sink refers to the local `lines`, so it
    // must be taken off before that vector goes away.
    Log::setSink([&](Log::Level, std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(code(h.post("FindPass.php", {{"id", "frank"}, {"email", "nobody@example.com"}, {"lang", 1}})), "E2");
    EXPECT_EQ(code(h.post("FindPass.php", {{"id", "frank"}, {"email", "frank@example.com"}, {"lang", 1}})), "S0");
    Log::setSink({});
    // Two requests but one mail: the one with the wrong address queued nothing.
    EXPECT_EQ(h.srv().store().outboxCount(id), 1);
    std::string temp = h.srv().store().lastMailBody(id);
    // This must stop the test on an empty body: find() of an empty text matches at position 0, so
    // each log line would seem to contain the password.
    ASSERT_GE(temp.size(), 8u);
    for (const auto& l : lines) EXPECT_EQ(l.find(temp), std::string::npos) << l;
    // The old password still works until the temporary one is used; then the temporary one is it.
    EXPECT_EQ(code(h.post("Login.php", {{"id", "frank"}, {"pwd", "pass-frank"}})), "S0");
    // This sign-in makes the temporary password the real one, which is why the old one fails on
    // the next line. Swapping the two lines would change the result.
    EXPECT_EQ(code(h.post("Login.php", {{"id", "frank"}, {"pwd", temp}})), "S0");
    EXPECT_EQ(code(h.post("Login.php", {{"id", "frank"}, {"pwd", "pass-frank"}})), "E2");
    // Change it with the old one.
    EXPECT_EQ(code(h.post("ChangePass.php", {{"uniqid", std::to_string(id)}, {"oldpwd", "bad"}, {"newpwd", "new-pass"}})), "E2");
    // By now the temporary password is the current one, so it is what goes into oldpwd.
    EXPECT_EQ(code(h.post("ChangePass.php", {{"uniqid", std::to_string(id)}, {"oldpwd", temp}, {"newpwd", "new-pass"}})), "S0");
    EXPECT_EQ(code(h.post("Login.php", {{"id", "frank"}, {"pwd", "new-pass"}})), "S0");
}

// The limits are tested with the harness clock, so days and hours pass without waiting.
TEST(Lobby, DailyFreeChargeAndConversionRules) {
    Harness h;
    auto [id, key] = h.signUp("gina");
    json keys = {{"uniqid", std::to_string(id)}, {"loginkey", key}};
    EXPECT_EQ(code(h.post("GetDailyReward.php", keys)), "S0");
    EXPECT_EQ(code(h.post("GetDailyReward.php", keys)), "S1");
    // The second claim at the same moment got S1; a day later the reward is open again.
    h.now += 24 * 3600;
    EXPECT_EQ(code(h.post("GetDailyReward.php", keys)), "S0");

    // Free charge: only below 300 medals, and one hour apart.
    EXPECT_EQ(code(h.post("FreeCharge.php", keys)), "E10");
    // The balances are spin, medals and gift, in that order. 299 is the highest holding below the
    // limit of 300; the refusal before it came from the 10000 medals of a new player.
    h.srv().store().setBalances(id, 0, 299, 500);
    auto charged = h.post("FreeCharge.php", keys);
    ASSERT_EQ(code(charged), "S0");
    // The charge is added to what the player holds and does not replace it.
    EXPECT_EQ((*charged)["medal"], std::to_string(299 + h.config.freeCharge));
    // Back to 0 medals, so the next refusal can come only from the time since the last charge.
    h.srv().store().setBalances(id, 0, 0, 500);
    h.now += 3599;
    EXPECT_EQ(code(h.post("FreeCharge.php", keys)), "E10");
    // 3599 seconds were too early and 3600 are enough, so the full hour itself counts as passed.
    h.now += 1;
    EXPECT_EQ(code(h.post("FreeCharge.php", keys)), "S0");

    json conv = keys;
    // 600 is more than the 500 held and must be refused whole. The later 200 leaves 300, which
    // also shows that the refused request took nothing.
    conv["ccoin"] = "600";
    EXPECT_EQ(code(h.post("GiftToCredit.php", conv)), "E10");  // more than the G-Coin held
    conv["ccoin"] = "200";
    auto c = h.post("GiftToCredit.php", conv);
    ASSERT_EQ(code(c), "S0");
    EXPECT_EQ((*c)["gift"], "300");
}

// The aquarium answer keys the background table: the first background until the player
// has one in use (never the play scene's background setting, which is not a table key).
TEST(Lobby, AquariumBackgroundIsATableKey) {
    Harness h;
    auto [id, key] = h.signUp("hana");
    json keys = {{"uniqid", std::to_string(id)}, {"loginkey", key}};
    h.srv().store().setScene(id, 0, 1);
    auto first = h.post("GetItemUseInfo.php", keys);
    ASSERT_EQ(code(first), "S0");
    EXPECT_EQ((*first)["bgix"], "1");

    const std::string sql = "INSERT INTO items_owned(player_id, kind, item_key, in_use) VALUES(" + std::to_string(id) +
                            ", 'bg', 3, 1)";
    // Written over a separate connection while the server runs, so the next answer has to come
    // from the database and not from a value kept since the first request.
    h.exec(sql);
    auto chosen = h.post("GetItemUseInfo.php", keys);
    ASSERT_EQ(code(chosen), "S0");
    EXPECT_EQ((*chosen)["bgix"], "3");
}

// Eight threads convert 5 coins 20 times each, 160 requests in all. If two of them read the same
// balance and both wrote back, one conversion would vanish from the totals.
TEST(Lobby, ConcurrentRequestsForOnePlayerLoseNoUpdate) {
    Harness h;
    std::int64_t id = 0;
    std::string key;
    std::tie(id, key) = h.signUp("hank");  // not a binding: lambdas below capture them
    // 1000 coins cover the 800 to be converted, so no request may fail for lack of coins. Medals
    // start at 0, so the end value is exactly what was converted.
    h.srv().store().setBalances(id, 0, 0, 1000);
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                auto r = h.post("GiftToCredit.php", {{"uniqid", std::to_string(id)}, {"loginkey", key}, {"ccoin", "5"}});
                if (code(r) == "S0") ++ok;
            }
        });
    }
    // The counter and the balances are final only after all threads have ended.
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 160);
    auto p = h.srv().store().get(id);
    // 160 times 5 is 800: that much has left the gift balance and arrived as medals, one for one.
    EXPECT_EQ(p->gift, 1000 - 800);
    EXPECT_EQ(p->medal, 800);
}

// The raw requests fail at different steps: text that is no envelope, a sealed array where an
// object is needed, and sealed text that is not JSON.
TEST(Web, MalformedEnvelopesGetAClearErrorAndTheServerGoesOn) {
    Harness h;
    EXPECT_EQ(h.postRaw("Login.php", "not base64 !"), 400);
    EXPECT_EQ(h.postRaw("Login.php", h.srv().envelope().seal("[1,2]")), 400);
    EXPECT_EQ(h.postRaw("Login.php", h.srv().envelope().seal("{broken")), 400);
    // The envelope is good here, so the 404 is for the unknown endpoint.
    EXPECT_EQ(h.postRaw("Nope.php", h.srv().envelope().seal("{}")), 404);
    // An object with values of the wrong type gets through the envelope and is answered with an
    // ordinary E1 instead of an HTTP error.
    EXPECT_EQ(code(h.post("Login.php", {{"id", 5}, {"pwd", json::array()}})), "E1");
    // An ordinary request at the end shows that the server still answers after the bad ones.
    EXPECT_EQ(code(h.post("GetServerInfo.php", {{"gamever", "7.0"}})), "S0");
}

TEST(Web, UploadStoresAJpegForTheSignedInPlayerOnly) {
    Harness h;
    std::int64_t id = 0;
    std::string key;
    std::tie(id, key) = h.signUp("ivan");  // not a binding: lambdas below capture them
    // Start and end markers of a JPEG around filler: the picture cannot be decoded, so accepting
    // it rests on its bytes at the edges, not on its content.
    std::string jpeg = "\xFF\xD8\xFF\xE0" + std::string(100, 'x') + "\xFF\xD9";
    // Sends the picture and the sealed keys as two parts of one multipart form and returns the
    // answer's code. The id in the sealed part stays the same, so the key `k` decides who is
    // asking.
    auto upload = [&](const std::string& bytes, const std::string& k) {
        httplib::Client cli("127.0.0.1", h.srv().httpPort());
        httplib::MultipartFormDataItems items = {
            {"image", bytes, std::to_string(id) + ".jpg", "image/jpg"},
            {"json", h.srv().envelope().seal(json{{"uniqid", std::to_string(id)}, {"loginkey", k}}.dump()), "", ""},
        };
        auto res = cli.Post("/Brinewick/Upload.php", items);
        if (!res || res->status != 200) return std::string("<transport>");
        auto plain = h.srv().envelope().open(res->body);
        return plain ? json::parse(*plain).value("code", std::string()) : std::string("<bad>");
    };
    EXPECT_EQ(upload(jpeg, "wrong"), "ES");
    EXPECT_EQ(upload("GIF89a....", key), "E1");
    // Three marker bytes plus maxPictureBytes of filler come to three bytes over the limit.
    EXPECT_EQ(upload("\xFF\xD8\xFF" + std::string(h.config.maxPictureBytes, 'x'), key), "E1");
    EXPECT_EQ(upload(jpeg, key), "S0");
    httplib::Client cli("127.0.0.1", h.srv().httpPort());
    auto got = cli.Get(("/img/" + std::to_string(id) + ".jpg").c_str());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    // The picture is served under the player's id, byte for byte as it was sent.
    EXPECT_EQ(got->body, jpeg);
    auto missing = cli.Get("/img/999.jpg");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

// The harness is made without starting, so that the files are in place before the server comes up.
TEST(Web, CatalogueServesOnlyItsManifest) {
    Harness h(testing_server::testConfig(""), false);
    std::filesystem::create_directories(h.config.catalogueDir + "/table");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next step.
    std::ofstream(h.config.catalogueDir + "/table/CycleOption.txt") << "A,B\n1,2\n";
    // The catalogue folder lies directly in the harness folder, so this file is one level above
    // it: the place that "/catalogue/../secret.txt" would name.
    std::ofstream(h.dir->path / "secret.txt") << "nope";
    ASSERT_TRUE(h.start());
    httplib::Client cli("127.0.0.1", h.srv().httpPort());
    auto manifest = cli.Get("/catalogue/manifest.json");
    ASSERT_TRUE(manifest);
    auto j = json::parse(manifest->body);
    ASSERT_EQ(j["groups"].size(), 1u);
    EXPECT_EQ(j["groups"][0]["name"], "table");
    EXPECT_EQ(j["groups"][0]["assets"][0]["file"], "table/CycleOption.txt");
    // "A,B" and "1,2" with a line break each make 4 + 4 = 8 bytes.
    EXPECT_EQ(j["groups"][0]["assets"][0]["size"], 8);
    // A SHA-256 digest is 32 bytes, which makes 64 hex digits.
    EXPECT_EQ(j["groups"][0]["assets"][0]["sha256"].get<std::string>().size(), 64u);
    auto file = cli.Get("/catalogue/table/CycleOption.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, "A,B\n1,2\n");
    for (const char* bad : {"/catalogue/../secret.txt", "/catalogue/table/../../secret.txt", "/catalogue/%2e%2e/secret.txt"}) {
        auto r = cli.Get(bad);
        // No answer, 400 and 404 all count as a refusal. If there is an answer, its body must not
        // hold the file's text either.
        EXPECT_TRUE(!r || r->status == 404 || r->status == 400) << bad;
        if (r) {
            EXPECT_EQ(r->body.find("nope"), std::string::npos);
        }
    }
}

// The games service speaks plain JSON; the web API calls in between still go through the envelope.
// The id and token from its sign-in are what link the two.
TEST(GamesService, AchievementsInThreeLanguagesAndLeaderboards) {
    Harness h;
    httplib::Client cli("127.0.0.1", h.srv().httpPort());
    for (int lang = 0; lang < 3; ++lang) {
        auto r = cli.Get(("/games/achievements?lang=" + std::to_string(lang)).c_str());
        ASSERT_TRUE(r);
        auto list = json::parse(r->body)["achievements"];
        ASSERT_EQ(list.size(), 18u);
        // The last entry must be the same in all three languages, so the order does not depend on
        // the language.
        EXPECT_EQ(list[17]["id"], "ACHIEV_DRAGON_4");
        for (const auto& a : list) EXPECT_FALSE(a["title"].get<std::string>().empty());
    }
    auto signin = cli.Post("/games/signin", R"({"name":"Player One"})", "application/json");
    ASSERT_TRUE(signin);
    json who = json::parse(signin->body);
    std::string gid = who["id"], token = who["token"];
    EXPECT_FALSE(who["secret"].get<std::string>().empty());
    auto g = h.post("GoogleLogin_New.php", {{"id", gid}, {"name", "Player One"}, {"token", token}});
    ASSERT_EQ(code(g), "S0");
    // Signing in again with the same id has to find the same player and not create a second one.
    auto again = h.post("GoogleLogin_New.php", {{"id", gid}, {"name", "Player One"}, {"token", token}});
    EXPECT_EQ((*g)["uniqid"], (*again)["uniqid"]);
    const std::string uid = (*again)["uniqid"];
    // Uses the grant from the latest sign-in, which sets the login key for the keyed call below.
    auto info = h.post("GetUserInfo.php", {{"uid", uid}, {"loginkey", "GAMES-KEY-001"}, {"grant", (*again)["grant"]}});
    ASSERT_EQ(code(info), "S0");
    json keyed{{"uniqid", uid}, {"loginkey", "GAMES-KEY-001"}, {"avkey", "ACHIEV_BELL_4"}};
    keyed["id"] = gid;
    EXPECT_EQ(code(h.post("SetAchievList.php", keyed)), "S0");
    // Two scores on one board for the same player: the table must end with one entry, and it shows
    // 900.
    for (int s : {500, 900}) {
        json body = {{"token", token}, {"name", "Player One"}, {"board", "ccoin"}, {"score", s}};
        ASSERT_TRUE(cli.Post("/games/score", body.dump(), "application/json"));
    }
    // Text in "achiev" gets a plain 400, and the leaderboard request after it must still be
    // answered.
    auto wrongType = cli.Post("/games/progress", json{{"token", token}, {"achiev", "seven"}}.dump(), "application/json");
    ASSERT_TRUE(wrongType);
    EXPECT_EQ(wrongType->status, 400);
    auto board = cli.Get("/games/leaderboard?board=ccoin");
    ASSERT_TRUE(board);
    auto entries = json::parse(board->body)["entries"];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["score"], 900);
}

TEST(Storage, RestartLosesNothing) {
    // The folder belongs to the test and not to a Harness, so it outlasts the first server.
    auto dir = std::make_unique<testing_server::TempDir>();
    // Made once and given to both servers. Each testConfig call on PostgreSQL creates a new
    // database, so a second call would start the second server empty.
    auto cfg = testing_server::testConfig(dir->path.string());
    std::int64_t id = 0;
    {
        // The block ends this server before the next one opens the same data.
        Harness h(cfg);
        auto [pid, key] = h.signUp("jane");
        id = pid;
        h.srv().store().setBalances(id, 700, 1234, 99);
    }
    Harness h2(cfg);
    // Read through the new server's store, so the values must have been saved by the first one.
    // The sign-in below checks the same for the password.
    auto p = h2.srv().store().get(id);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->medal, 1234);
    EXPECT_EQ(p->spin, 700);
    EXPECT_EQ(code(h2.post("Login.php", {{"id", "jane"}, {"pwd", "pass-jane"}})), "S0");
}

}  // namespace
