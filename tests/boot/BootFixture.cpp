/*
 * Runs the client's boot flow without a window against a local test server, with all files under
 * one test folder. The constructor fills a catalogue, starts the server on it and calls
 * startClient, which builds the engine, platform, UI and web services. After launch, tests move
 * time on with frame, runUntil or runSeconds, and act through taps and typed text as a player
 * would. Much client state is static, so it is reset before the first start, on a restart and at
 * the end.
 */
#include "boot/BootFixture.h"

#include <fstream>
#include <thread>

#include "boot/BootScenes.h"
#include "boot/GooglePlayManager.h"
#include "boot/NickNamePopup.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/assets/Resources.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Input.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widget.h"
#include "lobby/LobbyScene.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupComponents.h"
#include "lobby/PopupManager.h"
#include "net/SocketGameClient.h"
#include "rewards/purchase/IAPManager.h"
#include "web/WebManager.h"
#include "web/WebSetup.h"

namespace fs = std::filesystem;

namespace boot_test {

namespace {

// The run's statics back to their start values, so every test is a fresh launch.
void resetStatics() {
    // A static that the client changes during a run must be reset here too, or its value leaks
    // into the next test.
    Global::logout_reloading = false;
    Global::localizeData.clear();
    Global::gInAppData.clear();
    Global::gAchievList.clear();
    Global::gAndroidUrl.clear();
    Global::gLoginKey.clear();
    Global::gLang = -1;
    SocketGameClient::connectInfo = {};
    WebManager::APIURL.clear();
    WebManager::IMGURL.clear();
    UserMenuData::uniqId = 0;
    UserMenuData::nickName.clear();
    UserMenuData::CCoin = 0;
    UserMenuData::GCoin = 0;
    UserMenuData::giftSmsCount = 0;
    Global::giveways.clear();
    Global::openGiveway = false;
    Global::giveway_wait = false;
    IAPManager::storePublicKey.clear();
    NickNamePopup::OnLoadGameScene.clear();
}

}  // namespace

BootClient::BootClient(ClientOptions options) : options_(std::move(options)) {
    resetStatics();
    // A catalogue of the data tables, plus one piece of the "fish" group when asked for.
    const fs::path catalogue = dir_.path / "catalogue";
    fs::create_directories(catalogue / "table");
    for (const auto& e : fs::directory_iterator(fs::path(BRINEWICK_SOURCE_DIR) / "content/tables"))
        fs::copy_file(e.path(), catalogue / "table" / e.path().filename());
    // Zero leaves the group out. Otherwise the file has exactly this many bytes, which lets a test
    // choose how large the extra download is.
    if (options_.extraDownloadBytes) {
        fs::create_directories(catalogue / "fish");
        std::ofstream(catalogue / "fish" / "Padding.bin", std::ios::binary)
            << std::string(options_.extraDownloadBytes, 'x');
    }
    server::ServerConfig cfg = testing_server::testConfig((dir_.path / "server").string());
    cfg.catalogueDir = catalogue.string();
    cfg.maintenance = options_.maintenance;
    cfg.minVersion = options_.minVersion;
    // The option is phrased the other way round from the server's setting, hence the negation.
    cfg.giveway = !options_.giveawayClosed;
    server_ = std::make_unique<testing_server::Harness>(cfg);
    startClient();
}

// Used for the first start and for restarts. The config, data and cache folders lie under dir_,
// which a restart leaves alone, so the new client finds what the last one saved.
void BootClient::startClient() {
    engine_ = std::make_unique<engine::Engine>();
    resources_ = std::make_unique<engine::Resources>(fs::path(BRINEWICK_SOURCE_DIR) / "content/resources");
    engine::Platform::Options po;
    po.configFolder = dir_.path / "config";
    po.dataFolder = dir_.path / "data";
    po.credentials = engine::CredentialBackend::File;
    po.languageOverride = options_.language;
    // Reports success without opening anything, so a test never starts an outside program.
    po.launcher = [](const std::vector<std::string>&) { return true; };
    po.protectedKeys = {"UserPWD"};
    platform_ = &static_cast<engine::Platform&>(engine_->addSystem(std::make_unique<engine::Platform>(po)));
    // The UI system gets a raw pointer to resources_, so the engine has to be destroyed before the
    // resources are.
    engine_->addSystem(std::make_unique<engine::UiSystem>(std::make_unique<engine::NullRenderBackend>(), resources_.get()));

    // The port is read from the running server, so the server must be up before the client starts.
    const std::string base = "http://127.0.0.1:" + std::to_string(server_->srv().httpPort());
    WebSetup::Options wo;
    wo.catalogueUrl = base + "/catalogue/";
    wo.cacheDir = dir_.path / "cache";
    wo.resourceRoot = resources_->root();
    web_ = std::make_unique<WebSetup>(*engine_, wo);
    WebManager::WEB_API_GET_SERVERINFO = base + "/Brinewick/GetServerInfo.php";
    GooglePlayManager::gamesServiceUrl = base + "/games/";
    IAPManager::storeUrl = base + "/store/";
    // Without the option the key stays empty, as resetStatics left it.
    if (options_.storeKey) IAPManager::storePublicKey = server_->srv().storePublicKey();
    // The hook is static but captures this fixture, so the destructor has to clear it.
    Global::hooks.quitApplication = [this] { ++quits; };

    engine::registerUiComponents();
    registerPopupComponents();
    registerBootScenes(engine_->scenes(), *resources_);
    if (options_.realLobby) {
        engine_->addSystem(engine::Audio::create(engine::Audio::Output::Null, resources_.get()));
        LobbyScene::registerScene(engine_->scenes(), *resources_);
    } else {
        engine_->scenes().registerScene("Menu", [](engine::Scene& s) { s.createObject("MenuStub"); });
    }
}

void BootClient::restartClient() {
    // The engine goes first because its UI system points into resources_. The server and dir_ are
    // kept, as they would be when only the client is closed and opened again.
    engine_.reset();
    web_.reset();
    resources_.reset();
    // A new process starts with the statics at their start values.
    resetStatics();
    startClient();
}

BootClient::~BootClient() {
    engine_.reset();
    web_.reset();
    Global::hooks.quitApplication = nullptr;
    resetStatics();
}

void BootClient::launch() {
    engine_->scenes().loadScene("Company");
    frame();
}

// While a request is pending, game time stands still: the frame gets a step of 0 and the thread
// sleeps 1 ms so the reply can arrive. Slow replies therefore do not use up the game's own timers.
// With nothing pending, each frame adds 1/60 s, so 60 of them make one second.
void BootClient::frame() {
    engine::HttpClient* http = WebManager::http();
    if (http && http->pendingCount() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine_->runFrame(0);
    } else {
        engine_->runFrame(1.0 / 60);
    }
}

// The condition is tested before each frame, so one that already holds runs none. maxSeconds
// counts game time, which does not move during requests; the limit of 20 real seconds ends a wait
// on a request that never finishes.
bool BootClient::runUntil(const std::function<bool()>& pred, double maxSeconds) {
    const double until = now() + maxSeconds;
    const auto realDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (now() > until || std::chrono::steady_clock::now() > realDeadline) return false;
        frame();
    }
    return true;
}

void BootClient::runSeconds(double seconds) {
    const double until = now() + seconds;
    // The extra second keeps the time limit behind the target: from 5 s, a call with 2 aims at 7
    // and gives up only after 8.
    runUntil([&] { return now() >= until; }, seconds + 1);
}

double BootClient::now() const { return engine_->time().time(); }

// Gives null when there is no popup manager, when it has no such popup, or when the popup or one
// of its parents is inactive.
engine::GameObject* BootClient::shown(const std::string& popup) const {
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->getPopup(popup) : nullptr;
    return go && go->activeInHierarchy() ? go : nullptr;
}

// Input works in design coordinates, so the world position is converted first. The tap lands on
// whatever widget is at that point, so an object covered by another does not receive it.
void BootClient::tap(const engine::GameObject& object) {
    auto p = object.transform().position();
    float dx = 0, dy = 0;
    engine::RenderBackend::worldToDesign(p.x, p.y, dx, dy);
    engine::Input::tap(dx, dy);
}

void BootClient::tap(const std::string& popup, const std::string& path) {
    engine::GameObject* go = shown(popup);
    // A fatal check returns from this function only; the calling test carries on unless it looks
    // for the failure itself.
    ASSERT_NE(go, nullptr) << popup << " is not shown";
    engine::GameObject* target = go->find(path);
    ASSERT_NE(target, nullptr) << popup << "/" << path;
    tap(*target);
}

void BootClient::type(const std::string& popup, const std::string& path, const std::string& text) {
    tap(popup, path);
    // Looked up again after the tap, because the tap may have failed or closed the popup.
    engine::GameObject* go = shown(popup);
    auto* field = go ? go->find(path)->getComponent<engine::InputField>() : nullptr;
    std::string hit;
    if (auto* t = go ? go->find(path) : nullptr) {
        auto p = t->transform().position();
        float dx = 0, dy = 0;
        engine::RenderBackend::worldToDesign(p.x, p.y, dx, dy);
        // Finds the widget that really lies under the tapped point, so the failure message can
        // name what covers the field.
        if (auto* w = engine::Input::current()->widgetAt({dx, dy})) hit = w->gameObject().path();
    }
    ASSERT_TRUE(field && field->isFocused()) << popup << "/" << path << " did not take the focus (a tap reaches " << hit << ")";
    engine::Input::typeText(text);
}

// Gives an empty string when no box is up or it has no text label, so a test can compare the
// result directly.
std::string BootClient::messageBoxText() const {
    engine::GameObject* go = shown("MessageBox");
    auto* box = go ? go->getComponent<MessageBox>() : nullptr;
    return box && box->mssText ? box->mssText->text : std::string();
}

bool BootClient::inMenu() const { return engine_->scenes().activeSceneName() == "Menu"; }

}  // namespace boot_test
