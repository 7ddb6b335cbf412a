/*
 * Runs the lobby and a reference server in one process, so that reward tests can play as a
 * signed-in user. The constructor starts the server, builds the engine around it, signs up a
 * player and copies that player's state into the client's globals; enterLobby then loads the menu.
 * Tests act through taps and swipes, wait with runUntil, and read results from labels or by SQL.
 * Waiting goes through frame, which ties the server's clock to game time.
 */
#include "rewards/RewardsLobby.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/Global.h"
#include "core/TableReader.h"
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
#include "engine/time/Time.h"
#include "engine/ui/Input.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "lobby/LobbyScene.h"
#include "lobby/Menu.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupComponents.h"
#include "lobby/PopupManager.h"
#include "net/SocketGameClient.h"
#include "rewards/ads/GoogleAds.h"
#include "services/RewardedAdSheet.h"
#include "services/ServiceComponents.h"
#include "storage/Database.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "web/WebManager.h"
#include "web/WebSetup.h"

namespace rewards_test {

namespace {

// Binary mode keeps line endings as stored. A file that cannot be opened gives an empty string,
// not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

RewardsLobby::RewardsLobby() {
    // Comes first because the port and web address used further down are known once the server
    // exists.
    server_ = std::make_unique<testing_server::Harness>(testing_server::testConfig(dir_.path.string() + "/server"));
    serverStart_ = server_->now;
    engine_ = std::make_unique<engine::Engine>();
    engine::Platform::Options po;
    po.configFolder = dir_.path / "config";
    po.dataFolder = dir_.path / "userdata";
    po.credentials = engine::CredentialBackend::File;
    auto p = std::make_unique<engine::Platform>(po);
    // The engine takes ownership in the next step, so this raw pointer is valid just as long as
    // engine_ lives.
    platform_ = p.get();
    engine_->addSystem(std::move(p));
    const std::string content = testing_server::sourceDir() + "/content";
    WebSetup::Options wo;
    wo.catalogueUrl = "http://127.0.0.1:" + std::to_string(server_->srv().httpPort()) + "/catalogue/";
    wo.cacheDir = dir_.path / "cache";
    wo.resourceRoot = content + "/resources";
    web_ = std::make_unique<WebSetup>(*engine_, wo);
    EXPECT_TRUE(Global::loadKeyTable());
    // The table is static and outlives a fixture; clearing it drops entries left by an earlier
    // test in the same process.
    Global::localizeData.clear();
    TableReader::loadTable("localize", readFile(content + "/tables/localize.txt"));
    Global::gLang = 1;
    engine_->addSystem(engine::Audio::create(engine::Audio::Output::Null, &web_->resources()));
    engine_->addSystem(std::make_unique<engine::UiSystem>(std::make_unique<engine::NullRenderBackend>(), &web_->resources()));
    engine::registerUiComponents();
    registerPopupComponents();
    registerServiceComponents();
    LobbyScene::registerScene(engine_->scenes(), web_->resources());
    // Stub scenes give a switch to Game or Title somewhere to land without building the real ones.
    engine_->scenes().registerScene("Game", [](engine::Scene& s) { s.createObject("GameStub"); });
    engine_->scenes().registerScene("Title", [](engine::Scene& s) { s.createObject("TitleStub"); });
    platform_->setFocusListener([this](bool focused) { ++(focused ? focusGained : focusLost); });

    WebManager::APIURL = server_->srv().webUrl();
    auto [id, key] = server_->signUp("rewarded");
    id_ = id;
    // The same kMedals goes into the store here and into CCoin below, so client and server start
    // out agreeing.
    server_->srv().store().setBalances(id_, 0, kMedals, 0);
    Global::gLoginKey = key;
    Global::gFreeCoin = server_->config.freeCharge;
    Global::gFreeADCoin = server_->config.freeAdCharge;
    Global::adType = Global::AD_VIEW_TYPE::AD_NORMAL;
    UserMenuData::uniqId = id_;
    UserMenuData::nickName = "Tester";
    UserMenuData::CCoin = kMedals;
    UserMenuData::GCoin = 0;
    // These statics keep their values between tests. The tests compare giftSmsCount with exact
    // counts, so it has to start at zero.
    UserMenuData::smsCount = UserMenuData::giftSmsCount = 0;
    UserMenuData::adsCount = 0;
    UserMenuData::adsSpinCount = 0;
    UserMenuData::chargeTime = 0;
    UserMenuData::baseSpin = true;
    SocketGameClient::connectInfo = {};
}

// The engine goes first because its audio and UI systems were given pointers to web_'s resources.
// The server goes last, after the client side that talks to it.
RewardsLobby::~RewardsLobby() {
    WebManager::APIURL.clear();
    engine_.reset();
    web_.reset();
    server_.reset();
}

// The frames run before returning because callers use Menu::instance straight afterwards.
void RewardsLobby::enterLobby() {
    engine_->scenes().loadScene("Menu");
    frame();
    frame();
}

void RewardsLobby::frame() {
    // Sampled before the frame, so a request started during this frame holds the clock from the
    // next one on.
    const bool busy = web_->http().pendingCount() > 0;
    if (busy) std::this_thread::sleep_for(std::chrono::microseconds(300));
    // Game time stands still while a request is pending, so real network delay does not use up
    // timeouts or animations measured in game time.
    engine_->runFrame(busy ? 0.0 : 1.0 / 60.0);
    // The server's clock follows the game's, whole seconds.
    server_->now = serverStart_ + static_cast<std::int64_t>(engine_->time().time());
}

// Tests the condition before the limits, so one that already holds runs no frame, and one met by
// the last frame still counts.
bool RewardsLobby::runUntil(const std::function<bool()>& pred, double maxSeconds) {
    const double until = engine_->time().time() + maxSeconds;
    // A second limit in real time is needed because game time does not advance while a request is
    // pending, and the first limit might never be reached.
    const auto wallLimit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (engine_->time().time() > until || std::chrono::steady_clock::now() > wallLimit) return false;
        frame();
    }
    return true;
}

void RewardsLobby::runSeconds(double seconds) {
    const double until = engine_->time().time() + seconds;
    runUntil([&] { return engine_->time().time() >= until; }, seconds + 1);
}

// Null covers a missing manager, an unknown popup and one that is hidden, so tests also use it to
// check that a popup has closed.
engine::GameObject* RewardsLobby::shown(const std::string& popup) const {
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->getPopup(popup) : nullptr;
    return go && go->activeInHierarchy() ? go : nullptr;
}

// Sends pointer input at the object's position and does not call its handler, so a button's
// interactable state still matters. The extra frame lets the effects run.
void RewardsLobby::tap(const engine::GameObject& object) {
    auto p = object.transform().position();
    float dx = 0, dy = 0;
    engine::RenderBackend::worldToDesign(p.x, p.y, dx, dy);
    engine::Input::tap(dx, dy);
    frame();
}

void RewardsLobby::tap(const std::string& popup, const std::string& path) {
    engine::GameObject* root = nullptr;
    // The lobby menu is not a popup, so this name is looked up through Menu::instance instead of
    // the popup manager.
    if (popup == "Menu") {
        if (Menu::instance) root = &Menu::instance->gameObject();
    } else {
        root = shown(popup);
    }
    ASSERT_NE(root, nullptr) << popup << " is not shown";
    engine::GameObject* target = root->find(path);
    ASSERT_NE(target, nullptr) << popup << "/" << path;
    tap(*target);
}

// Steps the engine directly, since frame would pass zero time during a request and distort the
// pace of the gesture. A swipe of -600 in 0.1 s becomes 6 steps of -100 pixels. The closing frame
// brings the server's clock up to date.
void RewardsLobby::swipe(float x, float y, float dx, double seconds) {
    engine::Input* in = engine::Input::current();
    ASSERT_NE(in, nullptr);
    in->pointerDown({x, y});
    const int steps = std::max(2, static_cast<int>(seconds * 60));
    for (int i = 1; i <= steps; ++i) {
        engine_->runFrame(seconds / steps);
        in->pointerMove({x + dx * static_cast<float>(i) / static_cast<float>(steps), y});
    }
    in->pointerUp({x + dx, y});
    frame();
}

std::string RewardsLobby::labelText(const std::string& popup, const std::string& path) const {
    engine::GameObject* root = shown(popup);
    engine::GameObject* go = root ? root->find(path) : nullptr;
    auto* l = go ? go->getComponent<engine::Label>() : nullptr;
    // The marker keeps a missing label distinct from a label whose text is empty.
    return l ? l->text : std::string("<no label>");
}

std::string RewardsLobby::messageBoxText() const {
    engine::GameObject* go = shown("MessageBox");
    auto* box = go ? go->getComponent<MessageBox>() : nullptr;
    return box && box->mssText ? box->mssText->text : std::string();
}

// Returns the first column of the first row, or -1 when there is no row. The statement is held by
// reference from the leased connection, so it is reset before the lease ends.
std::int64_t RewardsLobby::dbNumber(const std::string& sql) const {
    auto db = server_->srv().store().pool().lease();
    server::Statement& s = db->prepare(sql);
    const std::int64_t out = s.step() ? s.columnInt(0) : -1;
    s.reset();
    return out;
}

// False means that the sheet never appeared; the results of the later waits are not passed on, so
// callers check the reward themselves.
bool RewardsLobby::watchAdToTheEnd() {
    if (!runUntil([&] { return shown("RewardedAdSheet") != nullptr; }, GoogleAds::kLoadTimeout)) return false;
    auto* sheet = shown("RewardedAdSheet")->getComponent<RewardedAdSheet>();
    runUntil([&] { return sheet->remaining() <= 0; }, 30);
    // The confirmation travels to the server; its answer shows on the sheet.
    runUntil([&] { return labelText("RewardedAdSheet", "countdown/label") == Global::localize("AD_REWARD_EARNED"); }, 5);
    // Closing comes after the countdown and the wait for the server's answer, so the reward has
    // had its chance to arrive.
    tap("RewardedAdSheet", "closeBtn");
    return true;
}

}  // namespace rewards_test
