#pragma once
// The lobby against the reference server in one process on loopback: a fresh server and
// data folder per test, the lobby scene with its popups, and one signed-in player.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Server.h"
#include "app/bot/UiDriver.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/assets/Resources.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/DropDown.h"
#include "engine/ui/Input.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "lobby/ChangeSelectPopup.h"
#include "lobby/LobbyScene.h"
#include "lobby/UploadPicPopup.h"
#include "engine/ui/InputField.h"
#include "lobby/Menu.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupComponents.h"
#include "lobby/PopupManager.h"
#include "lobby/SettingPopup.h"
#include "engine/ui/DropDown.h"
#include "lobby/SoundManager.h"
#include "net/SocketGameClient.h"
#include "storage/PlayerStore.h"
#include "web/WebManager.h"
#include "web/WebSetup.h"

namespace fs = std::filesystem;

struct Lobby : ::testing::Test {
    fs::path tmp;
    std::unique_ptr<server::Server> srv;
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<WebSetup> web;
    engine::Resources resources{std::string(BRINEWICK_SOURCE_DIR) + "/content/resources"};
    // Borrowed from the engine, which owns the platform; it dangles once eng is reset.
    engine::Platform* platform = nullptr;
    std::int64_t id = 0;
    bool quitAsked = false;

    void SetUp() override {
        tmp = fs::temp_directory_path() / ("bw_lobby_" + std::to_string(::getpid()));
        fs::remove_all(tmp);
        fs::create_directories(tmp);
        server::ServerConfig cfg;
        cfg.httpPort = 0;
        cfg.gameHosts = {{"127.0.0.1", 0}};
        cfg.dataDir = (tmp / "data").string();
        cfg.contentDir = std::string(BRINEWICK_SOURCE_DIR) + "/content";
        cfg.catalogueDir = (tmp / "catalogue").string();
        cfg.passwordIterations = 1000;
        cfg.seed = 1;
        fs::create_directories(cfg.catalogueDir + "/play");
        std::ofstream(cfg.catalogueDir + "/play/ReelSprite0.png", std::ios::binary) << "a reel picture";
        srv = std::make_unique<server::Server>(cfg, [] { return std::int64_t{1'790'000'000}; });
        std::string error;
        ASSERT_TRUE(srv->start(error)) << error;

        eng = std::make_unique<engine::Engine>();
        engine::Platform::Options po;
        po.configFolder = tmp / "config";
        po.dataFolder = tmp / "userdata";
        po.credentials = engine::CredentialBackend::File;
        auto p = std::make_unique<engine::Platform>(po);
        platform = p.get();
        eng->addSystem(std::move(p));
        WebSetup::Options wo;
        wo.catalogueUrl = "http://127.0.0.1:" + std::to_string(srv->httpPort()) + "/catalogue/";
        wo.cacheDir = tmp / "cache";
        wo.resourceRoot = std::string(BRINEWICK_SOURCE_DIR) + "/content/resources";
        web = std::make_unique<WebSetup>(*eng, wo);
        ASSERT_TRUE(Global::loadKeyTable());
        eng->addSystem(engine::Audio::create(engine::Audio::Output::Null, &resources));
        eng->addSystem(std::make_unique<engine::UiSystem>(std::make_unique<engine::NullRenderBackend>(), &resources));
        engine::registerUiComponents();
        registerPopupComponents();
        LobbyScene::registerScene(eng->scenes(), resources);
        eng->scenes().registerScene("Game", [](engine::Scene& s) { s.createObject("GameStub"); });
        eng->scenes().registerScene("Title", [](engine::Scene& s) { s.createObject("TitleStub"); });
        Global::hooks.quitApplication = [this] { quitAsked = true; };

        WebManager::APIURL = srv->webUrl();
        auto made = srv->store().createAccount("lobbytester", "x", "t@example.com", 1'790'000'000);
        ASSERT_TRUE(made);
        id = *made;
        Global::gLoginKey = "key-of-the-test";
        srv->store().setLoginKey(id, Global::gLoginKey);
        srv->store().setBalances(id, 0, 299, 1000);
        UserMenuData::uniqId = id;
        UserMenuData::nickName = "Tester";
        UserMenuData::CCoin = 299;
        UserMenuData::GCoin = 1000;
        UserMenuData::smsCount = UserMenuData::giftSmsCount = 0;
        UserMenuData::adsCount = 0;
        UserMenuData::chargeTime = 0;
        SocketGameClient::connectInfo = {};
        SocketGameClient::connectInfo.insert("127.0.0.1", srv->gameEndpoints().at(0).port);
    }

    // The client side is taken down before the server stops, and the folder goes last, once the
    // server no longer uses its database there.
    void TearDown() override {
        Global::g_gameScoketManager.disConnect();
        Global::hooks.quitApplication = nullptr;
        WebManager::APIURL.clear();
        eng.reset();
        web.reset();
        if (srv) srv->stop();
        std::error_code ec;
        fs::remove_all(tmp, ec);
    }

    // Checks the condition before each frame, so one that already holds costs no frame. The
    // timeout is real time, while every frame advances the engine by 1/60 s after a pause of at
    // least 1 ms: the default 8000 ms covers at most about 8000 frames, or 133 s of engine time.
    bool runUntil(const std::function<bool()>& done, int timeoutMs = 8000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            eng->runFrame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng->runFrame(1.0 / 60.0);
    }
    // Two frames are stepped after the load request before the menu instance is read.
    Menu& enterLobby() {
        eng->scenes().loadScene("Menu");
        frames(2);
        EXPECT_NE(Menu::instance, nullptr);
        return *Menu::instance;
    }
    // Gives null both when the box was never created and when it exists but is hidden.
    MessageBox* openBox() {
        auto* pm = PopupManager::instance();
        engine::GameObject* go = pm ? pm->getPopup("MessageBox") : nullptr;
        return go && go->activeInHierarchy() ? go->getComponent<MessageBox>() : nullptr;
    }
    std::string boxText() {
        MessageBox* b = openBox();
        return b && b->mssText ? b->mssText->text : std::string();
    }
    // Writes to the server's database file through a second connection while the server is
    // running. One transaction holds all the rows, so the server sees either none of them or all
    // n.
    void addUnreadMail(int n) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((tmp / "data" / "brinewick.db").string().c_str(), &db), SQLITE_OK);
        // Waits up to two seconds for a lock the server may hold instead of failing at once.
        sqlite3_busy_timeout(db, 2000);
        std::string sql = "BEGIN;";
        for (int i = 0; i < n; ++i)
            sql += "INSERT INTO mail(to_id, from_id, body, at) VALUES(" + std::to_string(id) + ", 1, 'hi', 0);";
        sql += "COMMIT;";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
};
