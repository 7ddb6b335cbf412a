/*
 * Runs the lobby client and its web server in one process, without sound or picture output, and
 * drives the client frame by frame. The constructor sets up the server with one account;
 * startClient() copies that account into the client's globals, builds the engine and web layer and
 * opens the Menu scene. The tap and wait helpers then step the engine through runUntil(). Those
 * globals belong to the process, so one client runs at a time. The server and its database survive
 * a client restart, which lets tests check what was really stored.
 */
#include "economy/EconomyClient.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/Global.h"
#include "core/TableReader.h"
#include "core/UserMenuData.h"
#include "engine/anim/SpriteAnimation.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Random.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "lobby/LobbyScene.h"
#include "lobby/Menu.h"
#include "lobby/PopupComponents.h"
#include "lobby/PopupManager.h"
#include "storage/PlayerStore.h"
#include "web/WebManager.h"
#include "web/WebSetup.h"

namespace economy_test {

namespace {

// A fixed step makes simulated time independent of the machine's speed.
constexpr double kFrame = 1.0 / 60.0;

// The steady clock is unaffected by changes to the system time. It serves only as the real-time
// limit in runUntil().
double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The tables the boot would have downloaded, from the generated catalogue.
void loadTables() {
    // Needed for restarts: rows left from the previous launch would count as duplicate keys and
    // end the keyed tables.
    TableReader::clearTables();
    std::vector<std::string> names = TableReader::remoteTableOrder();
    names.push_back("localize");
    names.push_back("inapp");
    for (const std::string& name : names) {
        std::ifstream in(std::string(BRINEWICK_CONTENT_DIR) + "/catalogue/table/" + name + ".txt", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        TableReader::loadTable(name, text.str());
    }
}

}  // namespace

EconomyClient::EconomyClient() {
    server::ServerConfig cfg = testing_server::testConfig((dir_.path / "server").string());
    // The server offers the same catalogue that loadTables() reads, so both sides work from the
    // same tables.
    cfg.catalogueDir = BRINEWICK_CONTENT_DIR "/catalogue";
    cfg.tablesDir = BRINEWICK_CONTENT_DIR "/catalogue/table";
    server_ = std::make_unique<testing_server::Harness>(cfg);
    auto made = server_->srv().store().createAccount("economytester", "x", "e@example.com", server_->now);
    // ASSERT cannot be used in a constructor, so a failure is recorded here and the id falls back
    // to 0.
    EXPECT_TRUE(made);
    playerId_ = made.value_or(0);
    // startClient() gives the client this same key, so it can open the lobby without going through
    // a login.
    server_->srv().store().setLoginKey(playerId_, loginKey_);
    server_->srv().store().setNick(playerId_, "Collector");
}

EconomyClient::~EconomyClient() { stopClient(); }

// Starts the client or restarts it. Returns false if the menu does not appear within 5 simulated
// seconds, so callers should assert the result.
bool EconomyClient::startClient() {
    stopClient();
    ++launches_;
    loadTables();
    Global::gLang = 1;
    Global::gLoginKey = loginKey_;
    // Read again at each launch, so a restarted client begins with the server's current balances,
    // nickname and badge.
    auto p = server_->srv().store().get(playerId_);
    UserMenuData::uniqId = playerId_;
    UserMenuData::nickName = p ? p->nick : "";
    UserMenuData::CCoin = p ? p->medal : 0;
    UserMenuData::GCoin = p ? p->gift : 0;
    UserMenuData::equipBadgeIndex = p ? p->badge : 0;
    UserMenuData::useBGDaynNight = 0;
    UserMenuData::smsCount = UserMenuData::giftSmsCount = 0;
    UserMenuData::adsCount = 5;  // no free credit: the charge questions open the shop
    UserMenuData::chargeTime = 0;

    engine_ = std::make_unique<engine::Engine>();
    // Each launch has a different but repeatable seed: 8 for the first, 9 for the second.
    engine_->random().seed(7u + static_cast<unsigned>(launches_));
    engine::Platform::Options po;
    // New folders for each launch keep local files from carrying over; whatever appears again
    // after a restart came from the server.
    po.configFolder = dir_.path / ("config" + std::to_string(launches_));
    po.dataFolder = dir_.path / ("data" + std::to_string(launches_));
    po.credentials = engine::CredentialBackend::File;
    po.languageOverride = "en";
    engine_->addSystem(std::make_unique<engine::Platform>(po));
    WebSetup::Options wo;
    wo.catalogueUrl = "http://127.0.0.1:" + std::to_string(server_->srv().httpPort()) + "/catalogue/";
    wo.cacheDir = dir_.path / ("cache" + std::to_string(launches_));
    wo.resourceRoot = BRINEWICK_CONTENT_DIR "/resources";
    web_ = std::make_unique<WebSetup>(*engine_, wo);
    EXPECT_TRUE(Global::loadKeyTable());
    WebManager::APIURL = server_->srv().webUrl();
    // Counts quit requests instead of ending the test process. The hook holds this object's
    // address, so stopClient() clears it.
    Global::hooks.quitApplication = [this] { ++quits; };
    // Audio, UI and the sprite strips use resources owned by web_, so web_ must outlive the
    // engine.
    engine_->addSystem(engine::Audio::create(engine::Audio::Output::Null, &web_->resources()));
    engine_->addSystem(std::make_unique<engine::UiSystem>(std::make_unique<engine::NullRenderBackend>(), &web_->resources()));
    engine::registerUiComponents();
    registerPopupComponents();
    LobbyScene::registerScene(engine_->scenes(), web_->resources());
    // Frame strips from the packaged resources, else the downloaded catalogue, as the client.
    engine::SpriteAnimation::registerComponent([res = &web_->resources()](std::string_view strip) {
        return engine::SpriteAnimation::findStrip(res, WebManager::catalogue(), strip);
    });
    // Game and Title contain a single object each, so loading either name works without its real
    // content.
    engine_->scenes().registerScene("Game", [](engine::Scene& s) { s.createObject("GameStub"); });
    engine_->scenes().registerScene("Title", [](engine::Scene& s) { s.createObject("TitleStub"); });
    ui_ = std::make_unique<UiDriver>(*engine_);
    engine_->scenes().loadScene("Menu");
    if (!runUntil([] { return Menu::instance != nullptr; }, 5)) return false;
    seconds(2.0);  // the aquarium request (0.5 s after the start) and its templates
    return true;
}

// Does nothing when no client is running, so the destructor and startClient() can both call it
// freely.
void EconomyClient::stopClient() {
    if (!engine_) return;
    // Users go before what they use: the driver needs the engine, and the engine's systems need
    // web_'s resources.
    ui_.reset();
    engine_.reset();
    web_.reset();
    Global::hooks.quitApplication = nullptr;
    WebManager::APIURL.clear();
}

// Tests the condition before the first frame and once per turn after that, and stops at the first
// true, so the condition may itself perform a tap. It gives up after maxSeconds of simulated time
// or 60 real seconds, whichever comes first.
bool EconomyClient::runUntil(const std::function<bool()>& done, double maxSeconds) {
    const double realDeadline = wallSeconds() + 60;
    double simulated = 0;
    while (!done()) {
        if (simulated > maxSeconds || wallSeconds() > realDeadline) return false;
        engine::HttpClient* http = WebManager::http();
        // While a request is in flight, frames of zero length process the reply without moving
        // game time, so a slow answer cannot use up maxSeconds. A request that never ends is
        // caught by the real-time limit.
        if (http && http->pendingCount() > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            engine_->runFrame(0);
            continue;
        }
        engine_->runFrame(kFrame);
        simulated += kFrame;
    }
    return true;
}

// Steps exactly n frames and, unlike runUntil(), does not hold time for pending requests.
void EconomyClient::frames(int n) {
    for (int i = 0; i < n; ++i) engine_->runFrame(kFrame);
}

void EconomyClient::seconds(double s) {
    double t = 0;
    // The condition counts its own calls. With no request pending, seconds(2.0) takes about 120
    // frames; the limit of s + 1 lets the count end the wait first.
    runUntil([&] { return (t += kFrame) > s; }, s + 1);
}

bool EconomyClient::popupShown(const std::string& name) const { return ui_->shownPopup(name) != nullptr; }

// Looks the object up anew on every turn, because it may not exist or accept a tap yet. The first
// successful tap ends the loop, so it is tapped once.
bool EconomyClient::tapIn(const std::string& popup, const std::string& path) {
    engine::GameObject* go = nullptr;
    return runUntil([&] {
        go = ui_->inPopup(popup, path);
        return go && ui_->tap(*go);
    }, 5);
}

bool EconomyClient::tapObject(const std::string& name) {
    return runUntil([&] {
        engine::GameObject* go = ui_->activeObject(name);
        return go && ui_->tap(*go);
    }, 5);
}

// Returns the text of the message box it confirmed, or an empty string if no box appeared within 5
// simulated seconds. The text is read before the tap, which may close the box.
std::string EconomyClient::confirmBox() {
    std::string text;
    runUntil([&] {
        engine::GameObject* ok = ui_->messageBoxOk();
        if (!ok) return false;
        text = ui_->messageBoxText();
        return ui_->tap(*ok);
    }, 5);
    frames(1);
    return text;
}

// Both balances come from the server's store, not from the client's copy in UserMenuData, so tests
// can compare the two. The account must exist, as the result is dereferenced directly.
std::int64_t EconomyClient::medal() { return server_->srv().store().get(playerId_)->medal; }
std::int64_t EconomyClient::gift() { return server_->srv().store().get(playerId_)->gift; }

// Reads the first column of the first row through a separate connection to the server's database.
// Gives -1 if opening or the query fails or there is no row; NULL reads as 0.
std::int64_t EconomyClient::scalar(const std::string& sql) {
    sqlite3* db = nullptr;
    std::int64_t v = -1;
    if (sqlite3_open((dir_.path / "server" / "brinewick.db").string().c_str(), &db) == SQLITE_OK) {
        // Waits up to 2000 ms for a lock, since the running server may be writing to the same
        // file.
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        // Finalizing a null statement has no effect, so this also covers a failed prepare.
        sqlite3_finalize(st);
    }
    // Also needed after a failed open, because sqlite3_open usually returns a handle even then.
    sqlite3_close(db);
    return v;
}

}  // namespace economy_test
