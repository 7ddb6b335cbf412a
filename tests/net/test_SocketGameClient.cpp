// The game connection on real loopback sockets: connect, send, receive thread, queue
// handling, resets and shutdown. Every wait is bounded.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <set>

#include "core/GameMessages.h"
#include "net/GameRecv.h"
#include "net/GameSend.h"
#include "net/LoopbackServer.h"
#include "net/RecordingListener.h"

using namespace std::chrono_literals;
using namespace GameMessages;

namespace {

// Returns the built message cut to its used size, still unframed. LoopbackServer::serverFrame or
// sendAnswer has to wrap it before the client can receive it.
std::vector<std::uint8_t> answer(const std::function<bool(MessageBuffer&)>& build) {
    MessageBuffer m;
    EXPECT_TRUE(build(m));
    return {m.data.begin(), m.data.begin() + static_cast<std::ptrdiff_t>(m.size)};
}

// Returns a reference to the one global client, so the tests and the GameSend and GameRecv
// functions work on the same connection.
SocketGameClient& link() { return Global::g_gameScoketManager; }

}  // namespace

// Gives each test its own loopback server as the only host the client can choose. Received data
// crosses a thread: the receive thread fills GameRecv::g_recvData, and nothing is handled until
// the test calls getRecvData. Tests therefore wait for the queue to fill before they step it.
class GameSocket : public LinkFixture {
protected:
    LoopbackServer server;

    // The base set-up has to come first: it leaves the server list empty, as EmptyServerListFails
    // relies on, and this server is then added as its single entry.
    void SetUp() override {
        LinkFixture::SetUp();
        ASSERT_TRUE(server.ok());
        SocketGameClient::connectInfo.insert("127.0.0.1", server.port());
    }

    // Connecting before accepting works on one thread because the system completes the TCP
    // handshake for a listening socket on its own; accept only picks up the finished connection.
    void connect() {
        ASSERT_TRUE(link().connectServer());
        ASSERT_TRUE(server.accept());
        ASSERT_TRUE(link().isConnected());
    }

    // Runs getRecvData until the queue is empty (at most `limit` steps).
    void drainQueue(int limit = 20) {
        for (int i = 0; i < limit && !GameRecv::g_recvData.empty(); ++i) GameRecv::getRecvData();
    }
};

TEST_F(GameSocket, RequestsReachTheServerIntact) {
    // Set to true first, so that the false expected after connecting proves a change.
    SocketGameClient::sendWaitTime = true;
    connect();
    EXPECT_FALSE(SocketGameClient::sendWaitTime) << "cleared at each connect";
    // The send functions below take most of their content from this global state rather than from
    // arguments, so it has to be set before they are called.
    UserMenuData::uniqId = 77;
    UserMenuData::coinDropType = COIN_DROP_TYPE::DROP_10000;
    UserMenuData::nickName = "Nemo";
    GameSend::sendGetUserData();
    GameSend::sendMedalDropStart();
    GameSend::sendWUPBigSmall(1);
    GameSend::sendLine4Message(25000);

    auto r = server.readRequest();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 20u);
    EXPECT_EQ((*r)[12], 3);
    auto req = decodeRequest(*r);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->uniqId, 77);

    r = server.readRequest();
    ASSERT_TRUE(r);
    req = decodeRequest(*r);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->type, MEDAL_DROP_START);
    EXPECT_EQ(req->loginKey, Global::gLoginKey);
    // All four requests have been sent by now, so comparing the whole list shows that the four
    // together made just this one listener call.
    EXPECT_EQ(listener.calls, std::vector<std::string>{"inGameTipHide"});

    r = server.readRequest();
    // The request is decoded inside the condition, so r is dereferenced only if a request really
    // arrived before the time-out.
    ASSERT_TRUE(r && (req = decodeRequest(*r)));
    EXPECT_EQ(req->bigOrSmall, 1);

    r = server.readRequest();
    ASSERT_TRUE(r && (req = decodeRequest(*r)));
    // The text joins nickname and score with a semicolon and groups the digits: "Nemo" and 25000
    // give "Nemo;25,000".
    EXPECT_EQ(req->text, "Nemo;25,000");
}

// Both frames go out in a single write, so the receiver has to find the boundary between them
// itself instead of treating one read as one message.
TEST_F(GameSocket, TwoFramesInOneReadAreHandledOnConsecutiveSteps) {
    connect();
    auto bytes = LoopbackServer::serverFrame(answer([](auto& m) { return buildAnswer(m, DropFinishAnswer{10, 20}); }));
    const auto second = LoopbackServer::serverFrame(answer([](auto& m) { return buildAnswer(m, RichAnswer{1, 2}); }));
    bytes.insert(bytes.end(), second.begin(), second.end());
    ASSERT_TRUE(server.sendRaw(bytes));
    // Waiting for both entries before the first step makes the later size check exact: 2 queued,
    // one step, 1 left.
    ASSERT_TRUE(eventually([] { return GameRecv::g_recvData.size() == 2; }));

    GameRecv::getRecvData();
    EXPECT_EQ(UserMenuData::GCoin, 10);
    EXPECT_EQ(GameRecv::g_recvData.size(), 1u) << "one message per step";
    GameRecv::getRecvData();
    // Only the last call is compared, because the DropFinishAnswer handled first has logged calls
    // of its own.
    EXPECT_EQ(listener.calls.back(), "richResultAni 1 2");
}

TEST_F(GameSocket, FrameSplitAcrossReadsIsReassembled) {
    connect();
    const auto frame = LoopbackServer::serverFrame(answer([](auto& m) { return buildAnswer(m, TakeAnswer{4242}); }));
    // The cut after three bytes leaves a head that is no complete frame, so the receiver must keep
    // it and join it to the next read.
    const std::vector<std::uint8_t> head(frame.begin(), frame.begin() + 3);
    const std::vector<std::uint8_t> tail(frame.begin() + 3, frame.end());
    ASSERT_TRUE(server.sendRaw(head));
    // The receive thread has the head; nothing is queued until the rest arrives.
    EXPECT_TRUE(GameRecv::g_recvData.empty());
    ASSERT_TRUE(server.sendRaw(tail));
    ASSERT_TRUE(eventually([] { return GameRecv::g_recvData.size() == 1; }));
    GameRecv::getRecvData();
    EXPECT_EQ(listener.calls, std::vector<std::string>{"startGiftAni 4242"});
}

// Damaged content must cost only its own message. All three frames reach the queue, which shows
// that the receive thread splits frames without judging their payload; the bad ones are rejected
// later, in getRecvData.
TEST_F(GameSocket, BadBZip2PayloadIsDroppedAndTheNextOneHandled) {
    connect();
    std::vector<std::uint8_t> garbage(40, 0x5A);
    auto bytes = frameServer(garbage);
    const auto good = LoopbackServer::serverFrame(answer([](auto& m) { return buildAnswer(m, DropFinishAnswer{5, 6}); }));
    // A BZip2 stream of a message too short for its type.
    const std::vector<std::uint8_t> shortMsg{4, 0, 0, 0, 1};
    const auto tooShort = LoopbackServer::serverFrame(shortMsg);
    bytes.insert(bytes.end(), tooShort.begin(), tooShort.end());
    bytes.insert(bytes.end(), good.begin(), good.end());
    ASSERT_TRUE(server.sendRaw(bytes));
    ASSERT_TRUE(eventually([] { return GameRecv::g_recvData.size() == 3; }));
    // Each rejected message uses up one step, so two steps pass without a listener call before the
    // good one is reached.
    GameRecv::getRecvData();
    GameRecv::getRecvData();
    EXPECT_TRUE(listener.calls.empty());
    GameRecv::getRecvData();
    EXPECT_EQ(UserMenuData::GCoin, 5);
    EXPECT_EQ(UserMenuData::spinCount, 6);
}

TEST_F(GameSocket, PingIsAnsweredByExactlyOneReply) {
    connect();
    // Both values start away from zero, so the test can tell that a ping resets the count to 0 but
    // leaves the time at 1.5.
    Global::pingGameCount = 2;
    Global::pingGameTime = 1.5f;
    ASSERT_TRUE(server.sendAnswer(answer(buildPing)));
    ASSERT_TRUE(eventually([] { return !GameRecv::g_recvData.empty(); }));
    GameRecv::getRecvData();
    const int count = Global::pingGameCount;
    const float time = Global::pingGameTime;
    EXPECT_EQ(count, 0);
    EXPECT_FLOAT_EQ(time, 1.5f) << "the timer keeps running";
    const auto reply = server.readRequest();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 10u);
    EXPECT_EQ(peekType(*reply), PING);
    EXPECT_TRUE(server.quietFor(50ms)) << "no second reply";
}

// Both answers are queued before the first step, so the second is already waiting when
// sameUser_Out is set. The flag has to block queued input as well as new sends; otherwise GCoin
// would become 5.
TEST_F(GameSocket, AfterSameUserNothingIsHandledOrSent) {
    connect();
    auto bytes = LoopbackServer::serverFrame(answer(buildSameUser));
    const auto later = LoopbackServer::serverFrame(answer([](auto& m) { return buildAnswer(m, DropFinishAnswer{5, 6}); }));
    bytes.insert(bytes.end(), later.begin(), later.end());
    ASSERT_TRUE(server.sendRaw(bytes));
    ASSERT_TRUE(eventually([] { return GameRecv::g_recvData.size() == 2; }));
    GameRecv::getRecvData();
    EXPECT_TRUE(Global::sameUser_Out);
    GameRecv::getRecvData();
    EXPECT_EQ(GameRecv::g_recvData.size(), 1u) << "the later answer stays queued, unhandled";
    EXPECT_EQ(UserMenuData::GCoin, 0);
    EXPECT_FALSE(link().SendMessage(answer(buildClientPing)));
    EXPECT_TRUE(server.quietFor(50ms));
}

TEST_F(GameSocket, SendAfterDisconnectFails) {
    connect();
    EXPECT_TRUE(link().disConnect());
    // -1 is the value for "no socket"; the failed connects further down are checked against the
    // same value.
    EXPECT_EQ(link().getSocket(), -1);
    EXPECT_FALSE(link().isConnected());
    EXPECT_FALSE(link().SendMessage(answer(buildClientPing)));
    EXPECT_TRUE(link().disConnect()) << "a second close is harmless";
}

// A reset, unlike a clean close, is reported through the ping counters: the count jumps to 2 and
// the time to 0. CleanCloseQueuesNothingAndKeepsState covers the other case, where the count stays
// 0.
TEST_F(GameSocket, ResetByServerSetsThePingCounters) {
    connect();
    server.closeReset();
    ASSERT_TRUE(eventually([] { return Global::pingGameCount == 2; }));
    const float time = Global::pingGameTime;
    EXPECT_EQ(time, 0.f);
    // Polled separately because the receive thread may set the ping count a moment before the
    // connection state changes.
    EXPECT_TRUE(eventually([] { return !link().isConnected(); }));
    EXPECT_GE(link().getSocket(), 0) << "the socket stays until the reconnect closes it";
    EXPECT_TRUE(link().disConnect());
}

TEST_F(GameSocket, CleanCloseQueuesNothingAndKeepsState) {
    connect();
    server.closeClean();
    // The thread parks after the zero-byte read; disConnect must still join it.
    EXPECT_TRUE(server.quietFor(50ms));
    EXPECT_TRUE(GameRecv::g_recvData.empty());
    const int count = Global::pingGameCount;
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(link().disConnect());
    EXPECT_EQ(link().getSocket(), -1);
}

TEST_F(GameSocket, DisconnectWhileBlockedInReceiveReturnsPromptly) {
    connect();
    // The receive thread is blocked with a 30 s time-out; disConnect must wake it rather
    // than wait that out (the bound below is far under the time-out, not a speed goal).
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(link().disConnect());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(link().getSocket(), -1);
}

// Calls connectServer again without disConnect, so the client has to retire the old connection
// itself. The answer arriving in the queue proves that a receive thread is serving the new one.
TEST_F(GameSocket, ReconnectReplacesTheConnection) {
    connect();
    ASSERT_TRUE(link().connectServer());
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.sendAnswer(answer([](auto& m) { return buildAnswer(m, TakeAnswer{1}); })));
    ASSERT_TRUE(eventually([] { return GameRecv::g_recvData.size() == 1; }));
}

using GameConnect = LinkFixture;

TEST_F(GameConnect, EmptyServerListFails) {
    EXPECT_FALSE(link().connectServer());
    EXPECT_EQ(link().getSocket(), -1);
}

TEST_F(GameConnect, RefusedPortFailsWithoutSocket) {
    int freePort;
    {
        // The probe exists only to learn a port number that was free a moment ago; leaving the
        // block closes its listener, so a connect there is refused.
        LoopbackServer probe;
        freePort = probe.port();
    }  // closed: nothing listens there now
    SocketGameClient::connectInfo.insert("127.0.0.1", freePort);
    EXPECT_FALSE(link().connectServer());
    EXPECT_EQ(link().getSocket(), -1);
    // The refused entry has to go, or the picker could choose it again and the failed name lookup
    // would never be exercised. The .invalid domain is reserved and does not resolve.
    SocketGameClient::connectInfo.clear();
    SocketGameClient::connectInfo.insert("no-such-host.invalid", 1);
    EXPECT_FALSE(link().connectServer());
    EXPECT_EQ(link().getSocket(), -1);
}

TEST_F(GameConnect, HostNameResolves) {
    LoopbackServer server;
    SocketGameClient::connectInfo.insert("localhost", server.port());
    ASSERT_TRUE(link().connectServer());
    EXPECT_TRUE(server.accept());
}

TEST_F(GameConnect, TwoListenersOnOneAddressAreTwoServers) {
    LoopbackServer a("127.0.0.1"), b("127.0.0.1");
    ASSERT_TRUE(a.ok() && b.ok());
    for (auto* s : {&a, &b})
        SocketGameClient::connectInfo.insert("127.0.0.1:" + std::to_string(s->port()), s->port());
    ASSERT_EQ(SocketGameClient::connectInfo.size(), 2u);
    EXPECT_EQ(SocketGameClient::hostOf("127.0.0.1:7001"), "127.0.0.1");
    EXPECT_EQ(SocketGameClient::hostOf("game.example"), "game.example");
    auto saved = SocketGameClient::hostPicker;
    // Fixes the choice to index 1, which must be b, the second entry inserted.
    SocketGameClient::hostPicker = [](int) { return 1; };
    ASSERT_TRUE(link().connectServer());
    EXPECT_TRUE(b.accept());
    SocketGameClient::hostPicker = saved;
}

TEST_F(GameConnect, ConnectsSpreadOverAllHosts) {
    LoopbackServer a("127.0.0.1"), b("127.0.0.2"), c("127.0.0.3");
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    SocketGameClient::connectInfo.insert("127.0.0.1", a.port());
    SocketGameClient::connectInfo.insert("127.0.0.2", b.port());
    SocketGameClient::connectInfo.insert("127.0.0.3", c.port());
    // A fixed seed repeats the same sequence of picks on each run, so the spread check below does
    // not pass or fail by chance.
    std::mt19937 rng(1234);
    auto saved = SocketGameClient::hostPicker;
    // The picker receives the number of hosts and must return an index below it: for n = 3 that is
    // 0, 1 or 2.
    SocketGameClient::hostPicker = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    int counts[3] = {0, 0, 0};
    LoopbackServer* servers[3] = {&a, &b, &c};
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(link().connectServer());
        // Exactly one listener got this connection.
        bool got = false;
        // The first pass asks each listener without waiting, which avoids a 200 ms delay for every
        // one that was not chosen. The second pass waits, for a connection that was not ready yet.
        for (int s = 0; s < 3 && !got; ++s) {
            if (servers[s]->accept(0ms)) { ++counts[s]; got = true; }
        }
        if (!got) {
            for (int s = 0; s < 3 && !got; ++s)
                if (servers[s]->accept(200ms)) { ++counts[s]; got = true; }
        }
        EXPECT_TRUE(got);
    }
    SocketGameClient::hostPicker = saved;
    // Thirty connects over three hosts average ten each; requiring at least four per host leaves
    // room for random variation but catches a picker that is ignored.
    EXPECT_EQ(counts[0] + counts[1] + counts[2], 30);
    for (int n : counts) EXPECT_GT(n, 3);
}
