// The client's web channel against a failing front and against a signed-out key: an HTTP
// 500 is a transport failure (the disconnect box, no handler), an answer that is garbage
// or sealed under another key is dropped without a word, and "ES" for a key replaced by a
// second sign-in shows the same-user box.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "FaultServer.h"
#include "core/Global.h"
#include "crypto/Envelope.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/RoutineScheduler.h"
#include "web/WebManager.h"
#include "web/WebSetup.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Fixture for the client's web calls, with frames stepped by hand on the test thread. SetUp swaps
// the error box for a recorder, so a test sees a failure as a name in boxes rather than a popup.
// Tests then run calls through callOnce and compare which answer codes and which boxes came out.
class WebFaults : public ::testing::Test {
protected:
    void SetUp() override {
        auto [key, iv] = faults::FaultServer::keyAndVector();
        // The NotAnObject endpoint seals with this same pair, so the client and that endpoint have
        // to agree on it before the first call.
        Global::cipherKey = key;
        Global::cipherIV = iv;
        // The process id keeps test processes running side by side out of each other's cache
        // folder.
        cache = std::filesystem::temp_directory_path() / ("bw-faults-cache-" + std::to_string(::getpid()));
        WebSetup::Options opt;
        opt.catalogueUrl = "http://127.0.0.1:1/catalogue/";
        opt.cacheDir = cache;
        opt.resourceRoot = std::string(BRINEWICK_SOURCE_DIR) + "/content/resources";
        web = std::make_unique<WebSetup>(*eng, opt);
        caller = &eng->scenes().activeScene().createObject("Caller");
        // Only the box's name is kept. The callback that comes with it is dropped, so nothing that
        // would follow closing the box runs here.
        WebManager::showErrorBox = [this](const std::string& k, std::function<void()>) { boxes.push_back(k); };
    }
    void TearDown() override {
        // The recorder captures this fixture, and the hook is static, so it has to be cleared
        // before the fixture goes away.
        WebManager::showErrorBox = nullptr;
        WebManager::APIURL.clear();
        web.reset();
        eng.reset();
        // The front exists only in tests that called startFront. Stopping it makes
        // listen_after_bind return, and without that the join would wait forever.
        if (front) front->stop();
        if (frontThread.joinable()) frontThread.join();
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(cache, ec);
    }

    // A misbehaving web front on loopback: each endpoint answers one way.
    void startFront() {
        front = std::make_unique<httplib::Server>();
        server::Envelope otherKey(std::string(32, 'k'), std::string(16, 'i'));
        front->Post("/api/Status500.php", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        front->Post("/api/Garbage.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>\x01\x02 not an envelope", "text/html");
        });
        // The envelope is captured by value because the handler runs on the server thread after
        // startFront has returned and its locals are gone.
        front->Post("/api/OtherKey.php", [otherKey](const httplib::Request&, httplib::Response& res) {
            res.set_content(otherKey.seal(R"({"code":"S0"})"), "text/plain");
        });
        // Sealed under the client's own key, so what sets this answer apart is its content: valid
        // JSON, but an array instead of an object.
        front->Post("/api/NotAnObject.php", [](const httplib::Request&, httplib::Response& res) {
            auto [key, iv] = faults::FaultServer::keyAndVector();
            res.set_content(server::Envelope(key, iv).seal("[1,2,3]"), "text/plain");
        });
        // Binding before the thread starts makes the port known here, so the URL below can be
        // built without waiting for the server loop.
        port = front->bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        frontThread = std::thread([this] { front->listen_after_bind(); });
        WebManager::APIURL = "http://127.0.0.1:" + std::to_string(port) + "/api/";
    }

    // Runs frames until the call's routine is over (handler, box, or silent end), bounded.
    struct Outcome {
        std::vector<std::string> codes;
        std::vector<std::string> boxes;
    };
    // Starts one web call as a routine on the caller object and steps frames until it ends or ten
    // real seconds pass. It returns the codes given to the handler and the boxes asked for; both
    // lists empty means the answer was dropped in silence.
    Outcome callOnce(const std::string& endpoint, json table, bool treatSameUser) {
        std::vector<std::string> codes;
        // The recorder appends to the fixture's list, so boxes from an earlier call would
        // otherwise be counted again.
        boxes.clear();
        const auto id = eng->routines().start(*caller, WebManager::call(endpoint, std::move(table),
            [&](const std::string& c, const json&) { codes.push_back(c); }, treatSameUser));
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // An id of 0 is taken as no routine to wait for, so the loop is skipped.
        while (id != 0 && eng->routines().isRunning(id) && std::chrono::steady_clock::now() < deadline) {
            eng->runFrame(1.0 / 60.0);
            std::this_thread::sleep_for(1ms);
        }
        // The loop also ends at the deadline, and this check tells a call that hung from one that
        // finished in silence.
        EXPECT_FALSE(id != 0 && eng->routines().isRunning(id)) << endpoint << " did not end";
        return {codes, boxes};
    }

    // Built as a member initialiser because SetUp dereferences it when it creates the web setup
    // and the caller.
    std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>();
    std::unique_ptr<WebSetup> web;
    engine::GameObject* caller = nullptr;
    std::vector<std::string> boxes;
    std::filesystem::path cache;
    std::unique_ptr<httplib::Server> front;
    std::thread frontThread;
    int port = 0;
};

TEST_F(WebFaults, FailingFrontEndsInTheBoxOrInSilence) {
    startFront();
    struct Case {
        const char* endpoint;
        std::vector<std::string> boxes;
    } cases[] = {
        {"Status500.php", {"SERVER_DISCONNECT"}},
        {"Missing.php", {"SERVER_DISCONNECT"}},  // 404
        {"Garbage.php", {}},
        {"OtherKey.php", {}},
        {"NotAnObject.php", {}},
    };
    for (const auto& c : cases) {
        auto out = callOnce(c.endpoint, {{"uniqid", "1"}}, WebManager::TREAT_SAME_USER);
        EXPECT_TRUE(out.codes.empty()) << c.endpoint << ": the handler never runs";
        EXPECT_EQ(out.boxes, c.boxes) << c.endpoint;
    }
    // Nothing listening at all is a transport failure too.
    front->stop();
    // Joining here leaves the thread unjoinable, so TearDown skips its own join.
    frontThread.join();
    // Garbage.php ended in silence while the front was up; the same name now gives the box,
    // because no answer arrives at all.
    auto out = callOnce("Garbage.php", json::object(), WebManager::TREAT_SAME_USER);
    EXPECT_EQ(out.boxes, std::vector<std::string>{"SERVER_DISCONNECT"});
}

TEST_F(WebFaults, KeyReplacedByASecondSignInAnswersSameUser) {
    faults::FaultServer server;
    ASSERT_TRUE(server.start());
    WebManager::APIURL = "http://127.0.0.1:" + std::to_string(server.httpPort()) + "/Brinewick/";
    const std::int64_t id = server.signIn("webtwice", "key-web-first");
    ASSERT_GT(id, 0);
    const json first{{"uniqid", std::to_string(id)}, {"loginkey", "key-web-first"}};

    auto ok = callOnce(WebManager::WEB_API_GET_SMS_GIFT_CNT, first, WebManager::TREAT_SAME_USER);
    EXPECT_EQ(ok.codes, std::vector<std::string>{"S0"});
    EXPECT_TRUE(ok.boxes.empty());

    // Signing in again returns the same id but replaces the key, so the table in first now carries
    // an outdated one.
    ASSERT_EQ(server.signIn("webtwice", "key-web-second"), id);
    auto treated = callOnce(WebManager::WEB_API_GET_SMS_GIFT_CNT, first, WebManager::TREAT_SAME_USER);
    EXPECT_TRUE(treated.codes.empty());
    EXPECT_EQ(treated.boxes, std::vector<std::string>{"SAME_USER"});
    // With IGNORE_SAME_USER the same answer reaches the handler as a plain "ES" code and no box is
    // shown.
    auto passed = callOnce(WebManager::WEB_API_GET_SMS_GIFT_CNT, first, WebManager::IGNORE_SAME_USER);
    EXPECT_EQ(passed.codes, std::vector<std::string>{"ES"});
    EXPECT_TRUE(passed.boxes.empty());

    json second = first;
    second["loginkey"] = "key-web-second";
    EXPECT_EQ(callOnce(WebManager::WEB_API_GET_SMS_GIFT_CNT, second, WebManager::TREAT_SAME_USER).codes,
              std::vector<std::string>{"S0"});
    web.reset();  // close kept-alive connections before the server stops
    // The server is a local of this test and is destroyed before TearDown runs, so both resets
    // belong here. TearDown then resets pointers that are already empty.
    eng.reset();
}

}  // namespace
