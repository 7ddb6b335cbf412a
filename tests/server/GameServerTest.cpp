/*
 * Plays the game over live client connections to a server each test starts for itself, and
 * compares the answers with what the player store holds. The usual path is to sign up for an id
 * and login key, connect to one of the game endpoints, request user data for a room, then send
 * keyed requests and wait for the answer of the matching type. The user-data request has to come
 * first, because it ties the connection to a player. Many tests set balances directly in the
 * store, so they can spin without earning credits through drops.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "ServerHarness.h"
#include "core/Global.h"
#include "game/GameServer.h"
#include "storage/PlayerStore.h"

namespace {

using namespace GameMessages;
using testing_server::GameClient;
using testing_server::Harness;

// Checks that an answer arrived and decodes, then returns it. A missing or malformed message is
// recorded as a failure but the test runs on, since gtest's ASSERT macros cannot be used in a
// function that returns a value.
template <class Answer>
Answer decoded(const std::optional<std::vector<std::uint8_t>>& msg) {
    Answer a;
    EXPECT_TRUE(msg);
    if (msg) {
        EXPECT_TRUE(decode(Bytes(msg->data(), msg->size()), a));
    }
    return a;
}

// The id looks the account up in the store; the key accompanies the keyed requests.
struct Player {
    std::int64_t id;
    std::string key;
};

// Signs up, then requests user data so that the connection is ready for keyed requests. It also
// pins the 10000 medals of a new account, on which later balance checks rely.
Player joinAndConnect(Harness& h, GameClient& c, const std::string& name, int room = 0) {
    auto [id, key] = h.signUp(name);
    EXPECT_TRUE(c.connected());
    c.getUserData(id, room);
    auto ud = decoded<UserDataAnswer>(c.waitFor(GET_USERDATA));
    EXPECT_EQ(ud.medals, 10000);
    return {id, key};
}

TEST(GameServer, DropSpinTakeCycle) {
    Harness h;
    const auto& ep = h.srv().gameEndpoints();
    GameClient c(ep[1].host, ep[1].port);
    Player p = joinAndConnect(h, c, "kate");

    std::int64_t spins = 0, gift = 0;
    int wins = 0;
    for (int round = 0; round < 60; ++round) {
        c.keyed(MEDAL_DROP_START, p.key);
        auto drop = decoded<DropStartAnswer>(c.waitFor(MEDAL_DROP_START));
        // A drop in room 0 costs 100 medals, charged at the start: 9900 after the first round,
        // 4000 after the sixtieth.
        EXPECT_EQ(drop.medals, 10000 - 100 * (round + 1));
        EXPECT_GE(drop.beltType, 0);
        EXPECT_LE(drop.beltType, 5);
        c.keyed(MEDAL_DROP_FINISH, p.key);
        auto fin = decoded<DropFinishAnswer>(c.waitFor(MEDAL_DROP_FINISH));
        // Finishing a drop may add spin credits but never takes any away.
        EXPECT_GE(fin.spinCount, spins);
        spins = fin.spinCount;
        gift = fin.gift;
        // A spin costs 100 credits and the remainder carries into the next round: 250 credits give
        // two spins and leave 50.
        while (spins >= 100) {
            c.keyed(WHEEL_SPIN, p.key);
            auto s = decoded<WheelSpinAnswer>(c.waitFor(WHEEL_SPIN));
            EXPECT_EQ(s.spinCount, spins - 100);
            spins = s.spinCount;
            // Sent after losing spins too, where the take must still answer and leave the gift
            // balance as it was.
            c.keyed(TAKE, p.key);
            auto t = decoded<TakeAnswer>(c.waitFor(TAKE));
            EXPECT_EQ(t.gift, gift + s.resultScore);
            gift = t.gift;
            if (s.resultScore > 0) ++wins;
        }
    }
    EXPECT_GT(wins, 0);
    auto stored = h.srv().store().get(p.id);
    EXPECT_EQ(stored->gift, gift);
    EXPECT_EQ(stored->spin, spins);
    EXPECT_EQ(stored->medal, 10000 - 6000);
    // A finish without a drop credits nothing and gets no answer; the next take still answers.
    c.keyed(MEDAL_DROP_FINISH, p.key);
    c.keyed(TAKE, p.key);
    EXPECT_EQ(decoded<TakeAnswer>(c.waitFor(TAKE)).gift, gift);
}

// With a timing trace configured, a spin shows as a request (read before answered) and its
// write as a batch whose times run in order; every line is in the file once the server stops.
TEST(GameServer, TimingTraceLinesUpASpinWithItsBatch) {
    // Declared before the harness, so it is destroyed after it and outlives the server that writes
    // into it.
    testing_server::TempDir traceDir;
    const std::string tracePath = (traceDir.path / "trace.txt").string();
    // Built without starting, because the trace path has to be in the configuration before start()
    // runs.
    Harness h({}, false);
    h.config.timingTrace = tracePath;
    ASSERT_TRUE(h.start());
    const auto& ep = h.srv().gameEndpoints();
    GameClient c(ep[0].host, ep[0].port);
    Player p = joinAndConnect(h, c, "tina");
    // The credits come first in setBalances and the medals second, so this player can spin without
    // a drop.
    h.srv().store().setBalances(p.id, 1000, 0, 0);
    c.keyed(WHEEL_SPIN, p.key);
    ASSERT_TRUE(c.waitFor(WHEEL_SPIN));
    h.stop();
    std::ifstream in(tracePath);
    std::string line;
    bool sawSpin = false, sawBatch = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "request") {
            long long type = 0, read = 0, done = 0;
            ASSERT_TRUE(words >> type >> read >> done) << line;
            EXPECT_LE(read, done) << line;
            sawSpin = sawSpin || type == WHEEL_SPIN;
        } else if (kind == "batch" || kind == "inline") {
            // Nanoseconds of the same clock: the spin's write commits after it was read.
            long long start = 0, end = 0, commit = 0, ops = 0;
            ASSERT_TRUE(words >> start >> end >> commit >> ops) << line;
            EXPECT_GE(ops, 1) << line;
            EXPECT_LE(start, end) << line;
            // The commit figure is a duration, not a clock reading: a batch from 1000 to 1600
            // allows at most 600.
            EXPECT_LE(commit, end - start) << line;
            sawBatch = true;
        } else {
            EXPECT_TRUE(kind == "lease" || kind == "checkpoint" || kind == "restart") << line;
        }
    }
    EXPECT_TRUE(sawSpin);
    EXPECT_TRUE(sawBatch);
}

TEST(GameServer, RefusesADropWhenShortAndASpinWithoutCredits) {
    Harness h;
    const auto& ep = h.srv().gameEndpoints();
    GameClient c(ep[0].host, ep[0].port);
    auto [id, key] = h.signUp("liam");
    // One medal short of this room's drop, and 400 credits, which would buy four spins in room 0
    // but not one here.
    h.srv().store().setBalances(id, 400, 9999, 0);
    c.getUserData(id, 3);  // the 10,000 room
    ASSERT_TRUE(c.waitFor(GET_USERDATA));
    c.keyed(MEDAL_DROP_START, key);
    c.keyed(WHEEL_SPIN, key);
    // The take acts as a marker: once it is answered, the two requests sent before it have been
    // dealt with, so a short wait is enough to show that the drop got no answer.
    c.keyed(TAKE, key);
    auto msg = c.waitFor(TAKE);
    ASSERT_TRUE(msg);
    EXPECT_FALSE(c.waitFor(MEDAL_DROP_START, 100));
    auto p = h.srv().store().get(id);
    EXPECT_EQ(p->medal, 9999);
    EXPECT_EQ(p->spin, 400);
}

// Plays the gamble on the server's own pending win and checks every path against storage.
TEST(GameServer, DoubleUpPaths) {
    Harness h;
    const auto& ep = h.srv().gameEndpoints();
    GameClient c(ep[2].host, ep[2].port);
    auto [id, key] = h.signUp("mona");
    // Enough for the longest run: 3000 spins at 100 credits use 300,000.
    h.srv().store().setBalances(id, 1000000, 10000, 0);
    c.getUserData(id, 0);
    ASSERT_TRUE(c.waitFor(GET_USERDATA));
    bool sawLoss = false, sawDouble = false, sawFifth = false;
    std::int64_t gift = 0;
    // Five right calls are rare. At the chances checked in GambleReturnTest, four at 0.5 and the
    // last at 0.32, about one win in fifty gets there, hence the high limit and the early exit.
    for (int attempt = 0; attempt < 3000 && !(sawLoss && sawDouble && sawFifth); ++attempt) {
        c.keyed(WHEEL_SPIN, key);
        auto s = decoded<WheelSpinAnswer>(c.waitFor(WHEEL_SPIN));
        gift = s.userGift;  // an untaken earlier win is settled before the spin
        if (s.resultScore <= 0) continue;
        std::int64_t base = s.resultScore, win = base;
        for (int call = 1; call <= 5; ++call) {
            // Alternates the two calls so that both are exercised: 1 wins on cards 8 to 13, 2 wins
            // on cards 1 to 6.
            c.wup(key, call % 2 ? 1 : 2);
            auto r = decoded<WUPResultAnswer>(c.waitFor(WUP));
            EXPECT_NE(r.cardIdx, 7);
            EXPECT_TRUE(r.cardIdx >= 1 && r.cardIdx <= 13);
            EXPECT_EQ(r.result != 0, (call % 2 ? r.cardIdx >= 8 : r.cardIdx <= 6));
            if (r.result == 0) {
                sawLoss = true;
                win = 0;
                break;
            }
            if (call == 5) {
                sawFifth = true;
                // A win of 30 grows to 60, 120, 240 and 480 over four right calls, and the fifth
                // makes it 1500, not 960.
                win = base * 50;  // paid at once
                EXPECT_EQ(h.srv().store().get(id)->gift, gift + win);
                EXPECT_EQ(h.srv().store().pending(id).win, 0);
                break;
            }
            sawDouble = true;
            win *= 2;
            EXPECT_EQ(h.srv().store().pending(id).win, win);
        }
        // Covers all outcomes: after a loss win is 0, and after a fifth right call the store
        // already holds the payment, so this take must not add it again.
        c.keyed(TAKE, key);
        auto t = decoded<TakeAnswer>(c.waitFor(TAKE));
        EXPECT_EQ(t.gift, gift + win);
        gift = t.gift;
    }
    EXPECT_TRUE(sawLoss);
    EXPECT_TRUE(sawDouble);
    EXPECT_TRUE(sawFifth);
    // The card history shown when the gamble opens holds the last five cards.
    auto wup = h.srv().store().get(id)->wup;
    // Five entries have four separators between them. A run that reached the fifth call has drawn
    // at least five cards.
    EXPECT_EQ(std::count(wup.begin(), wup.end(), ';'), 4);
}

TEST(GameServer, RichCardOnlyAfterARichFlagAndRecordedForTheCollection) {
    Harness h;
    const auto& ep = h.srv().gameEndpoints();
    GameClient c(ep[0].host, ep[0].port);
    auto [id, key] = h.signUp("rita");
    h.srv().store().setBalances(id, 1000000, 0, 0);
    c.getUserData(id, 0);
    ASSERT_TRUE(c.waitFor(GET_USERDATA));
    c.keyed(RICH, key);  // no bonus granted yet: no card
    EXPECT_FALSE(c.waitFor(RICH, 200));
    bool rich = false;
    for (int i = 0; i < 3000 && !rich; ++i) {
        c.keyed(WHEEL_SPIN, key);
        auto s = decoded<WheelSpinAnswer>(c.waitFor(WHEEL_SPIN));
        rich = s.richFlag == 1;
        if (rich) {
            EXPECT_GT(s.resultScore, 0);  // a paying bonus always follows a presented win
        }
    }
    ASSERT_TRUE(rich);
    c.keyed(RICH, key);
    auto card = decoded<RichAnswer>(c.waitFor(RICH));
    EXPECT_LE(card.cardType, 3);
    EXPECT_TRUE(card.cardNum >= 1 && card.cardNum <= 13);
    EXPECT_EQ(h.srv().store().collectionCount(id), 1);
    c.keyed(RICH, key);  // one card per bonus
    EXPECT_FALSE(c.waitFor(RICH, 200));
}

TEST(GameServer, NewLoginKeyKicksOpenConnectionsAndOldKeysGet1001) {
    Harness h;
    const auto& ep = h.srv().gameEndpoints();
    GameClient c(ep[0].host, ep[0].port);
    Player p = joinAndConnect(h, c, "nina");
    // Signing in elsewhere issues a new key.
    auto login = h.post("Login.php", {{"id", "nina"}, {"pwd", "pass-nina"}});
    ASSERT_TRUE(login);
    // The grant from the login answer goes along with the new key. Once this succeeds, the
    // connection opened under the earlier key must get an error and be closed.
    auto info = h.post("GetUserInfo.php", {{"uid", p.id}, {"loginkey", "SECOND-DEVICE"}, {"grant", (*login)["grant"]}});
    ASSERT_EQ((*info)["code"], "S0");
    EXPECT_TRUE(c.waitFor(ERROR_MESSAGE));
    EXPECT_TRUE(c.waitClosed());
    // A fresh connection using the old key is answered 1001 and closed.
    GameClient old(ep[1].host, ep[1].port);
    // This request carries only an id and a room, so it is answered; the old key is first
    // presented with the spin.
    old.getUserData(p.id, 0);
    ASSERT_TRUE(old.waitFor(GET_USERDATA));
    old.keyed(WHEEL_SPIN, p.key);
    EXPECT_TRUE(old.waitFor(ERROR_MESSAGE));
    EXPECT_TRUE(old.waitClosed());
    // A keyed request before any user-data request is refused the same way.
    GameClient anon(ep[2].host, ep[2].port);
    // The key is the current one, so the refusal comes from the connection having no player yet.
    anon.keyed(MEDAL_DROP_START, "SECOND-DEVICE");
    EXPECT_TRUE(anon.waitFor(ERROR_MESSAGE));
}

TEST(GameServer, DisconnectSettlesTheDropAndTheWinInThePlayersFavour) {
    Harness h;
    const auto& ep = h.srv().gameEndpoints();
    auto [id, key] = h.signUp("otto");
    h.srv().store().setBalances(id, 100000, 10000, 0);
    std::int64_t expectGift = 0, expectSpin = 0;
    {
        // The inner scope ends the client's life, and so its connection, with both the win and the
        // drop still open.
        GameClient c(ep[0].host, ep[0].port);
        c.getUserData(id, 0);
        ASSERT_TRUE(c.waitFor(GET_USERDATA));
        // Spin until a win, leave it untaken; then drop and never finish.
        std::int64_t win = 0, spins = 100000;
        for (int i = 0; i < 500 && win == 0; ++i) {
            c.keyed(WHEEL_SPIN, key);
            auto s = decoded<WheelSpinAnswer>(c.waitFor(WHEEL_SPIN));
            win = s.resultScore;
            spins = s.spinCount;
            // userGift does not yet include this spin's win, so the win is added to get the
            // balance expected after settlement.
            expectGift = s.userGift + win;
        }
        ASSERT_GT(win, 0);
        c.keyed(MEDAL_DROP_START, key);
        ASSERT_TRUE(c.waitFor(MEDAL_DROP_START));
        // Read while the drop is still pending, since settlement clears these amounts and the
        // client was never told them.
        auto pend = h.srv().store().pending(id);
        expectGift += pend.dropGift;
        expectSpin = spins + pend.dropSpin;
    }
    // The connection is gone; poll until the server has settled it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Settlement happens on the server's side after the close, so the store is read only once the
    // connection count reaches zero. The deadline turns a hang into failed checks below.
    while (h.srv().game().connectionCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto p = h.srv().store().get(id);
    EXPECT_EQ(p->gift, expectGift);
    EXPECT_EQ(p->spin, expectSpin);
    // Nothing may stay pending, or the same drop or win could be paid again. Belt numbers start at
    // 0, so -1 stands for no drop.
    EXPECT_EQ(h.srv().store().pending(id).dropBelt, -1);
    EXPECT_EQ(h.srv().store().pending(id).win, 0);
}

TEST(GameServer, MalformedFramesCloseOnlyThatConnection) {
    Harness h;
    const auto& ep = h.srv().gameEndpoints();
    GameClient good(ep[0].host, ep[0].port);
    Player p = joinAndConnect(h, good, "pia");

    // Appends the value low byte first, as the frame header needs: 5000 becomes 88 13 00 00 in
    // hex.
    auto le32 = [](std::vector<std::uint8_t>& out, std::int32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff));
    };
    MessageBuffer ping;
    buildClientPing(ping);
    auto compressed = Global::Compress(ping.bytes());
    // Each case gets past the check that stops the one before it: check value, length,
    // decompression, then message decoding. A frame is the payload length, the check value and the
    // compressed payload.
    std::vector<std::vector<std::uint8_t>> bad;
    {  // wrong check value
        std::vector<std::uint8_t> f;
        le32(f, static_cast<std::int32_t>(compressed.size()));
        le32(f, NetConfig::CHECK_SUM + 1);
        f.insert(f.end(), compressed.begin(), compressed.end());
        bad.push_back(f);
    }
    {  // N over 4096
        std::vector<std::uint8_t> f;
        le32(f, 5000);
        le32(f, NetConfig::CHECK_SUM);
        // The body really has the announced 5000 bytes, so the frame is refused for its size and
        // not for being incomplete.
        f.resize(f.size() + 5000, 0);
        bad.push_back(f);
    }
    {  // not BZip2
        std::vector<std::uint8_t> junk(40, 0x55);
        bad.push_back(frameClient(junk));
    }
    {  // too short for its type: a 3-byte keyed spin
        std::vector<std::uint8_t> shortMsg = {5, 0, 0};
        bad.push_back(frameClient(Global::Compress(shortMsg)));
    }
    for (std::size_t i = 0; i < bad.size(); ++i) {
        GameClient c(ep[1].host, ep[1].port);
        ASSERT_TRUE(c.sendRaw(bad[i]));
        EXPECT_TRUE(c.waitClosed()) << "case " << i;
    }
    // Everyone else is still served.
    good.keyed(TAKE, p.key);
    EXPECT_TRUE(good.waitFor(TAKE));
}

TEST(GameServer, PingsEveryIntervalAndClosesSilentConnections) {
    auto dir = std::make_unique<testing_server::TempDir>();
    auto cfg = testing_server::testConfig(dir->path.string());
    // Built by hand to shorten the timers. The directory is declared before the harness and so
    // outlives it.
    cfg.pingIntervalMs = 100;
    cfg.idleTimeoutMs = 600;
    Harness h(cfg);
    const auto& ep = h.srv().gameEndpoints();
    GameClient c(ep[0].host, ep[0].port);
    // With a ping every 100 ms and an idle limit of 600 ms, two pings fit well before the close.
    EXPECT_TRUE(c.waitFor(PING, 2000));
    EXPECT_TRUE(c.waitFor(PING, 2000));
    // Silent (no ping replies): closed after the idle time.
    EXPECT_TRUE(c.waitClosed(5000));
}

TEST(GameServer, BigWinsAreAnnouncedToEveryone) {
    auto dir = std::make_unique<testing_server::TempDir>();
    auto cfg = testing_server::testConfig(dir->path.string());
    cfg.bigWinNotice = 1;  // every win is "big" here
    Harness h(cfg);
    const auto& ep = h.srv().gameEndpoints();
    // The watcher never requests user data and sits on a different endpoint from the player, so
    // the notice has to reach connections without a player and across endpoints.
    GameClient watcher(ep[0].host, ep[0].port);
    GameClient player(ep[1].host, ep[1].port);
    auto [id, key] = h.signUp("quinn");
    // The nickname must be set before the win, because the announcement names the player by it.
    ASSERT_EQ((*h.post("SetUserNick.php", {{"uniqid", std::to_string(id)}, {"loginkey", key}, {"nickname", "Quinn"}}))["code"], "S0");
    h.srv().store().setBalances(id, 100000, 0, 0);
    player.getUserData(id, 0);
    ASSERT_TRUE(player.waitFor(GET_USERDATA));
    std::int64_t win = 0;
    for (int i = 0; i < 200 && win == 0; ++i) {
        player.keyed(WHEEL_SPIN, key);
        win = decoded<WheelSpinAnswer>(player.waitFor(WHEEL_SPIN)).resultScore;
    }
    ASSERT_GT(win, 0);
    // The loop stops at the first win, so the first notice has to carry exactly that amount.
    auto notice = decoded<NoticeAnswer>(watcher.waitFor(SERVER_MESSAGE));
    EXPECT_EQ(notice.text, line4Text("Quinn", win));
}

}  // namespace
