/*
 * Runs a complete game client and its reference server inside one test process. The constructor
 * clears the shared statics, starts the server, registers a player with the chosen balances and
 * adds the engine's systems; enter() then signs in and waits for the play scene. From there
 * runUntil() calls frame() over and over, and frame() decides whether game time moves and how long
 * to wait first. Game state lives in statics, so clients must not overlap: each one resets them
 * when it is built and again when it is destroyed.
 */
#include "play_e2e/PlayClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/Global.h"
#include "core/TableReader.h"
#include "core/UserMenuData.h"
#include "engine/assets/Resources.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/http/HttpClient.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Random.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "Server.h"
#include "lobby/PopupComponents.h"
#include "lobby/PopupManager.h"
#include "net/GameRecv.h"
#include "net/SocketGameClient.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/PlaySession.h"
#include "web/WebManager.h"
#include "web/WebSetup.h"

namespace fs = std::filesystem;

namespace play_e2e {

namespace {

// Steady rather than system time, so a change of the machine's clock cannot stretch or cut a wait.
double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The run's statics back to their start values, so every test is a fresh launch.
void resetStatics() {
    // The link closes before the queue is cleared; with it still open, a late message could land
    // in the emptied queue.
    Global::g_gameScoketManager.disConnect();
    GameRecv::g_recvData.clear();
    SocketGameClient::connectInfo.clear();
    // Picks index 0 whatever the argument, so the choice of host does not vary between runs.
    SocketGameClient::hostPicker = [](int) { return 0; };
    SocketGameClient::sendWaitTime = false;
    Global::sameUser_Out = false;
    Global::pingGameTime = 3.f;
    Global::pingGameCount = 0;
    TableReader::clearTables();  // every client of the run loads the tables again
    Global::gLoginKey.clear();
    Global::gLang = 1;
    WebManager::APIURL.clear();
    WebManager::IMGURL.clear();
    UserMenuData::uniqId = 0;
    UserMenuData::CCoin = 0;
    UserMenuData::GCoin = 0;
    UserMenuData::spinCount = 0;
    UserMenuData::coinDropType = COIN_DROP_TYPE::DROP_100;
    Game::noReConnect = false;
}

// Frames with no time passing (an HTTP transfer in flight, a wait past its simulated time)
// run no fixed step, so the play scene reads nothing from the game link. This serves the
// link in them as the fixed step would, one message a frame: the server counts silence in
// wall time and would otherwise close the link of a client that is only waiting.
class StillFrameLink : public engine::EngineSystem {
public:
    void pump(engine::Engine& e) override {
        // When time passes, the scene's fixed step does the reading, and a read here as well would
        // take messages twice. Without a Game there is no scene to receive them.
        if (e.time().unscaledDeltaTime() > 0 || !Game::instance) return;
        if (Global::g_gameScoketManager.isConnected()) GameRecv::getRecvData();
    }
};

}  // namespace

PlayClient::PlayClient(Options options) : options_(options) {
    // Nothing here undoes the tuning: once one client has asked for it, a later client in the same
    // process runs with it even if its own option is off.
    static bool tuned = false;  // the server's per-message buffers; once per process
    if (options_.tuneServerAllocator && !tuned) {
        server::tuneAllocator();
        tuned = true;
    }
    resetStatics();
    server::ServerConfig cfg = testing_server::testConfig((dir_.path / "server").string());
    cfg.catalogueDir = BRINEWICK_CONTENT_DIR "/catalogue";
    cfg.tablesDir = BRINEWICK_CONTENT_DIR "/catalogue/table";
    cfg.pingIntervalMs = 2;
    if (options_.serverSilenceMs > 0) cfg.idleTimeoutMs = options_.serverSilenceMs;
    cfg.seed = options_.seed;
    server_ = std::make_unique<testing_server::Harness>(cfg);

    // The player, with the balances the scenario starts from.
    account_ = "e2eplayer";
    password_ = "e2e-password";
    // The account is made over HTTP like any other, so the server must already be running. A
    // constructor cannot use ASSERT, which returns a value-less early exit, so a failed join is
    // recorded and leaves playerId_ at 0.
    auto joined = server_->post("Join.php", {{"id", account_}, {"pwd", password_}, {"email", "e2e@example.com"}});
    EXPECT_TRUE(joined && (*joined)["code"] == "S0");
    if (joined && joined->contains("uniqid")) playerId_ = std::stoll((*joined)["uniqid"].get<std::string>());
    // Set before enter(), so the first user data the client receives already carries the
    // scenario's balances.
    server_->srv().store().setBalances(playerId_, options_.spin, options_.medals, options_.gift);

    engine_ = std::make_unique<engine::Engine>();
    engine_->random().seed(options_.seed);
    engine::Platform::Options po;
    po.configFolder = dir_.path / "config";
    po.dataFolder = dir_.path / "data";
    po.credentials = engine::CredentialBackend::File;
    po.languageOverride = "en";
    // Reports success without starting anything, so no outside program opens during a test.
    po.launcher = [](const std::vector<std::string>&) { return true; };
    engine_->addSystem(std::make_unique<engine::Platform>(po));

    const std::string base = "http://127.0.0.1:" + std::to_string(server_->srv().httpPort());
    WebSetup::Options wo;
    wo.catalogueUrl = base + "/catalogue/";
    wo.cacheDir = dir_.path / "cache";
    wo.resourceRoot = BRINEWICK_CONTENT_DIR "/resources";
    web_ = std::make_unique<WebSetup>(*engine_, wo);
    WebManager::WEB_API_GET_SERVERINFO = base + "/Brinewick/GetServerInfo.php";
    // Counts quit requests instead of ending the test process. The hook captures this, so the
    // destructor has to clear it.
    Global::hooks.quitApplication = [this] { ++quits; };

    engine_->addSystem(engine::Audio::create(engine::Audio::Output::Null, &web_->resources()));
    std::unique_ptr<engine::RenderBackend> backend = options_.makeBackend ? options_.makeBackend() : nullptr;
    // Noted before the fallback below, after which the pointer is set either way.
    const bool drawn = backend != nullptr;
    if (!backend) backend = std::make_unique<engine::NullRenderBackend>();
    auto& ui = static_cast<engine::UiSystem&>(
        engine_->addSystem(std::make_unique<engine::UiSystem>(std::move(backend), &web_->resources())));
    // Holds a plain pointer into web_, which is valid because the destructor drops the engine, and
    // the UI with it, first.
    if (drawn) ui.remotePictures = [web = web_.get()](const std::string& name) { return web->cachedPicture(name); };
    engine_->addSystem(std::make_unique<StillFrameLink>());
    engine::registerUiComponents();
    engine::registerColliderComponents();
    registerPopupComponents();
    GameScene::registerScene(engine_->scenes(), web_->resources());
    engine_->scenes().registerScene("Menu", [](engine::Scene& s) { s.createObject("MenuStub"); });
    // The pace starts here, so the wall time spent on setup does not count as lag.
    paceWall_ = wallSeconds();
    paceGame_ = now();
}

PlayClient::~PlayClient() {
    // Order matters. Audio and UI hold pointers to resources owned by web_, so the engine goes
    // first; left to member order, web_ would be destroyed before it. The server is a member
    // declared earlier and outlives both.
    Global::g_gameScoketManager.disConnect();
    engine_.reset();
    web_.reset();
    Global::hooks.quitApplication = nullptr;
    resetStatics();
}

bool PlayClient::enter() {
    PlaySession::Options so;
    so.room = options_.room;
    so.userId = account_;
    so.password = password_;
    PlaySession& session = PlaySession::begin(*engine_, so);
    PlaySession* s = &session;
    bool in = runUntil([s] { return s->state() != PlaySession::State::Running; }, 120);
    // Covers both a session still running at the time limit and one that ended in another state.
    if (!in || s->state() != PlaySession::State::InGame) {
        ADD_FAILURE() << "the room was not entered: " << s->error();
        return false;
    }
    // The user's data answer fills the medal count shown by the scene.
    return runUntil([] { return Game::instance != nullptr && UserMenuData::CCoin > 0; }, 10);
}

void PlayClient::frame() {
    // Game time stands still while a transfer is pending, so a slow answer uses up none of the
    // caller's simulated limit.
    engine::HttpClient* http = WebManager::http();
    if (http && http->pendingCount() > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        engine_->runFrame(0);
        return;
    }
    // Held before the wall clock is read below, so a long hold shows up as lag and moves the
    // anchor.
    if (options_.holdForPings) holdForPing();
    // Never faster than maxSpeed since the anchor; more than kPaceSlack behind it, the
    // anchor moves up instead of the clock racing to catch up.
    constexpr double kPaceSlack = 0.01;
    const double speed = options_.maxSpeed;
    const double wall = wallSeconds();
    // Wall moment at which this step may run. With dt 1/30 and speed 400 a step is worth about
    // 0.083 ms, so 120 frames, 4 game seconds, take at least 10 ms.
    double due = paceWall_ + (now() + options_.dt - paceGame_) / speed;
    if (due < wall - kPaceSlack) {
        // Set one step back, so this frame is due right now and the next one a full step later.
        paceWall_ = wall - options_.dt / speed;
        paceGame_ = now();
        due = wall;
    }
    while (wallSeconds() < due) std::this_thread::sleep_for(std::chrono::microseconds(200));
    engine_->runFrame(options_.dt);
}

void PlayClient::holdForPing() {
    // Fewer than two silent periods, or no link, ends the episode and allows a new hold later.
    if (Global::pingGameCount < 2 || !Global::g_gameScoketManager.isConnected()) {
        holdTimedOut_ = false;
        return;
    }
    // After one hold has run out, later frames do not wait again until the count drops below two;
    // otherwise each frame would cost another half second.
    if (holdTimedOut_ || !GameRecv::g_recvData.empty()) return;
    const double from = wallSeconds();
    while (GameRecv::g_recvData.empty() && Global::g_gameScoketManager.isConnected()) {
        if (wallSeconds() - from > kPingHoldSeconds) {
            holdTimedOut_ = true;  // a dead link: let the watch see it
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Holds that ran out or ended with a closed link are counted too.
    ++pingHolds;
    pingHeldSeconds += wallSeconds() - from;
}

bool PlayClient::runUntil(const std::function<bool()>& pred, double maxSeconds) {
    const double until = now() + maxSeconds;
    // For a limit of 120 s this is 6 s of wall time. At speed 400 the simulated part can be over
    // in 0.3 s, and the rest is spent in still frames.
    const double patience = wallSeconds() + maxSeconds / kPatienceSpeed;
    const double realDeadline = wallSeconds() + 600;  // a hung link, not a slow machine
    // The predicate is called once before each frame, so callers may count events in it. If it
    // already holds, no frame runs.
    while (!pred()) {
        if (wallSeconds() > realDeadline) return false;
        if (now() > until) {
            if (wallSeconds() > patience) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            engine_->runFrame(0);
            continue;
        }
        frame();
    }
    return true;
}

bool PlayClient::countersReachStore(double maxSeconds) {
    return runUntil(
        [&] {
            auto p = stored();
            return p && p->medal == UserMenuData::CCoin && p->gift == UserMenuData::GCoin &&
                   p->spin == UserMenuData::spinCount;
        },
        maxSeconds);
}

void PlayClient::runSeconds(double seconds) {
    const double until = now() + seconds;
    // The extra second keeps the limit behind the target, so the predicate ends the run first.
    runUntil([&] { return now() >= until; }, seconds + 1);
}

double PlayClient::now() const { return engine_->time().time(); }

void PlayClient::tap(const engine::GameObject& object) {
    auto p = object.transform().position();
    float dx = 0, dy = 0;
    engine::RenderBackend::worldToDesign(p.x, p.y, dx, dy);
    engine::Input::tap(dx, dy);
}

engine::GameObject* PlayClient::shownPopup(const std::string& name) const {
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->getPopup(name) : nullptr;
    // A popup that exists but is inactive, itself or through a parent, counts as not shown.
    return go && go->activeInHierarchy() ? go : nullptr;
}

std::optional<server::Player> PlayClient::stored() { return server_->srv().store().get(playerId_); }

}  // namespace play_e2e
