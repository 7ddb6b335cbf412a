// The client's web channel and catalogue against the reference server, in one process on
// loopback: the envelope, the server-info bootstrap and the catalogue manifest must agree.

#include "Server.h"
#include "core/Global.h"
#include "core/TableReader.h"
#include "engine/assets/AssetCatalogue.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/http/HttpSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/RoutineScheduler.h"
#include "web/WebManager.h"
#include "web/WebSetup.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Starts the server, then the client's web setup on top of an engine, and steps frames until
// answers arrive. The tests read the server's port at run time and watch boxes to tell a failed
// call from an answered one.
class ClientServerContract : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time out of each
        // other's files.
        tmp = fs::temp_directory_path() / ("bw_web_server_" + std::to_string(::getpid()));
        fs::create_directories(tmp);
        server::ServerConfig cfg;
        // Port 0 lets the system pick a free port, so the real one is known only after start and
        // is read through httpPort().
        cfg.httpPort = 0;
        cfg.gameHosts = {{"127.0.0.1", 0}};
        cfg.dataDir = (tmp / "data").string();
        cfg.contentDir = BRINEWICK_CONTENT_DIR;
        cfg.catalogueDir = std::string(BRINEWICK_CONTENT_DIR) + "/catalogue";
        cfg.passwordIterations = 1000;
        cfg.seed = 1;
        // The clock handed to the server always returns the same second, so its time doesn't move
        // during a test.
        srv = std::make_unique<server::Server>(cfg, [] { return std::int64_t{1'700'000'000}; });
        std::string error;
        ASSERT_TRUE(srv->start(error)) << error;

        WebSetup::Options opt;
        opt.catalogueUrl = "http://127.0.0.1:" + std::to_string(srv->httpPort()) + "/catalogue/";
        opt.cacheDir = tmp / "cache";
        opt.resourceRoot = fs::path(BRINEWICK_CONTENT_DIR) / "resources";
        // Has to follow the server's start, because the catalogue address contains the chosen
        // port, and has to precede the key table, which is read through the resources set up here.
        web = std::make_unique<WebSetup>(*eng, opt);
        ASSERT_TRUE(Global::loadKeyTable());  // through the packaged resources
        caller = &eng->scenes().activeScene().createObject("Caller");
        // The OK callback is ignored, so a box is recorded but nothing that hangs on the button
        // runs.
        WebManager::showErrorBox = [this](const std::string& key, std::function<void()>) { boxes.push_back(key); };
    }
    // Also runs when an ASSERT in SetUp fails, so it must cope with web or srv still being null.
    // The web setup goes before the engine it was built on.
    void TearDown() override {
        WebManager::showErrorBox = nullptr;
        WebManager::APIURL.clear();
        web.reset();
        eng.reset();  // closes the client's kept-alive connections, so the server stops at once
        if (srv) srv->stop();
        // With an error code, a failed removal doesn't throw out of the teardown.
        std::error_code ec;
        fs::remove_all(tmp, ec);
    }
    // Steps frames until done() holds, or gives up after the limit in real time. The condition is
    // tested first, so one that already holds costs no frame.
    bool runUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            eng->runFrame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    fs::path tmp;
    std::unique_ptr<server::Server> srv;
    // Created with the fixture, so it exists before SetUp passes it to the web setup.
    std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>();
    std::unique_ptr<WebSetup> web;
    engine::GameObject* caller = nullptr;
    std::vector<std::string> boxes;
};

// Follows the client's own path: the bootstrap address gives the server list, its first weburl
// becomes the base address, and a login is then sent to that base.
TEST_F(ClientServerContract, ServerInfoAndALoginAnswerThroughTheEnvelope) {
    std::string saved = WebManager::WEB_API_GET_SERVERINFO;
    WebManager::WEB_API_GET_SERVERINFO = "http://127.0.0.1:" + std::to_string(srv->httpPort()) + "/Brinewick/GetServerInfo.php";
    std::string code;
    json info;
    eng->routines().start(*caller, WebManager::call(WebManager::WEB_API_GET_SERVERINFO, {{"gamever", Global::gGameVer}},
                                                   [&](const std::string& c, const json& a) {
                                                       code = c;
                                                       info = a;
                                                   },
                                                   WebManager::IGNORE_SAME_USER));
    // Put back before the first ASSERT, which would leave the test early and hand the changed
    // address to later tests.
    WebManager::WEB_API_GET_SERVERINFO = saved;
    // A box ends the wait too, so a failed call shows up at once instead of running into the time
    // limit.
    ASSERT_TRUE(runUntil([&] { return !code.empty() || !boxes.empty(); }));
    ASSERT_EQ(code, "S0") << info.dump();
    ASSERT_TRUE(info["serverinfo"].is_array() && !info["serverinfo"].empty());
    WebManager::APIURL = info["serverinfo"][0]["weburl"].get<std::string>();
    ASSERT_FALSE(WebManager::APIURL.empty());
    // Endpoints are appended without a separator, so the server must send its address with the
    // closing slash.
    EXPECT_EQ(WebManager::APIURL.back(), '/');

    std::string loginCode;
    eng->routines().start(*caller, WebManager::call(WebManager::WEB_API_LOGIN_IN, {{"id", "nobody"}, {"pwd", "wrong"}},
                                                   [&](const std::string& c, const json&) { loginCode = c; },
                                                   WebManager::IGNORE_SAME_USER));
    ASSERT_TRUE(runUntil([&] { return !loginCode.empty() || !boxes.empty(); }));
    // An unknown user must be turned down by a code. An empty code would pass this line as well,
    // but it could only come with a box, and the next check excludes that.
    EXPECT_NE(loginCode, "S0");
    EXPECT_TRUE(boxes.empty());
}

// The client asks for the group's size, downloads it, and then reads one table from it all the way
// to parsed rows.
TEST_F(ClientServerContract, CatalogueGroupsDownloadAndTablesParse) {
    auto& cat = web->catalogue();
    // Two results are kept apart: sized says the callback ran, while an empty size says it had no
    // number to give.
    std::optional<std::uint64_t> size;
    bool sized = false;
    cat.downloadSize({"table"}, [&](std::optional<std::uint64_t> n) {
        size = n;
        sized = true;
    });
    ASSERT_TRUE(runUntil([&] { return sized; }));
    ASSERT_TRUE(size);
    // The cache directory is new for this test, so the group still has something to fetch.
    EXPECT_GT(*size, 0u);
    auto op = cat.download({"table"});
    ASSERT_TRUE(runUntil([&] { return op->isDone(); }));
    // Being done only ends the wait; success is a separate question.
    EXPECT_TRUE(op->succeeded());
    // The manifest must know each table name the client's reader lists; a name missing on the
    // server's side fails here by name.
    for (const auto& name : TableReader::remoteTableOrder()) EXPECT_NE(cat.find(name), nullptr) << name;

    std::optional<std::string> cycle;
    bool loaded = false;
    cat.loadText("CycleOption", [&](std::optional<std::string> t) {
        cycle = std::move(t);
        loaded = true;
    });
    ASSERT_TRUE(runUntil([&] { return loaded; }));
    ASSERT_TRUE(cycle);
    std::vector<CycleOption> rows;
    EXPECT_TRUE(TableReader::parseCycleOption(*cycle, rows).complete());
    // Checked besides complete(), so a text that parses to no rows fails too.
    EXPECT_FALSE(rows.empty());
}

} // namespace
