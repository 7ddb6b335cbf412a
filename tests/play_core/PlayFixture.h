/*
 * Puts the play scene on a headless engine and links it over a real local socket to a server that
 * the test scripts by hand. SetUp resets the global state, connects, loads the scene and takes the
 * client's first request off the stream, so a test starts with a linked game and no request
 * waiting. Messages travel from the server through the receive thread into a queue, and frames run
 * by the test let the game handle them. Socket waits therefore use real time, while game timers
 * move only when frames are run. The globals outlive a test, which is why they are reset both
 * before and after it.
 */
#pragma once
// The scene "Game" built from its template on a headless engine, connected to a scripted
// game server on 127.0.0.1. Frames run on an injected 1/60 s clock.
#include <gtest/gtest.h>

#include <memory>

#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/Label.h"
#include "engine/render/RenderBackend.h"
#include "engine/ui/Input.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiSystem.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupComponents.h"
#include "lobby/PopupManager.h"
#include "net/GameRecv.h"
#include "net/LoopbackServer.h"
#include "net/SocketGameClient.h"
#include "play/DropperManager.h"
#include "play/Game.h"
#include "play/GameScene.h"

inline void resetPlayGlobals() {
    // The link is closed before the queue is emptied. In the other order a message arriving in
    // between would stay queued for the next test.
    Global::g_gameScoketManager.disConnect();
    GameRecv::g_recvData.clear();
    Global::sameUser_Out = false;
    Global::pingGameTime = 3.f;
    Global::pingGameCount = 0;
    Global::adType = Global::AD_VIEW_TYPE::AD_NORMAL;
    Global::bggroundType = Global::BACK_GROUND::BG_1;
    Global::daynightType = Global::DAY_NIGHT::DN_DAY;
    Global::gLoginKey = "0101202412345";
    Global::beltList = {0, 3, 1, 4, 2, 5};
    Global::hitAction = nullptr;
    UserMenuData::uniqId = 77;
    UserMenuData::CCoin = 100000;
    UserMenuData::spinCount = 0;
    UserMenuData::coinDropType = COIN_DROP_TYPE::DROP_100;
    SocketGameClient::connectInfo.clear();
    // The picker always takes entry 0, the one server that SetUp inserts, so the choice of host is
    // not left to chance.
    SocketGameClient::hostPicker = [](int) { return 0; };
    Game::noReConnect = false;
}

class PlayScene : public ::testing::Test {
protected:
    std::unique_ptr<engine::Engine> eng;
    engine::Resources res{BRINEWICK_CONTENT_DIR "/resources"};
    std::unique_ptr<LoopbackServer> server = std::make_unique<LoopbackServer>();
    static constexpr double kDt = 1.0 / 60.0;

    void SetUp() override {
        resetPlayGlobals();
        ASSERT_TRUE(server->ok());
        // This has to come after the reset, which clears the list of hosts. The port is known only
        // once the server is up.
        SocketGameClient::connectInfo.insert("127.0.0.1", server->port());
        eng = std::make_unique<engine::Engine>();
        // wantsUi is asked here and not in a constructor, where the override of a derived fixture
        // would not yet be in effect.
        if (wantsUi())
            eng->addSystem(std::make_unique<engine::UiSystem>(std::make_unique<engine::NullRenderBackend>(), &res));
        // The component types are registered before the scene is loaded, since the scene is built
        // from a template that refers to them.
        engine::registerUiComponents();
        engine::registerColliderComponents();
        registerPopupComponents();
        GameScene::registerScene(eng->scenes(), res);
        // The link has to stand before the scene loads, because the game asks for the user data as
        // it starts.
        ASSERT_TRUE(Global::g_gameScoketManager.connectServer());
        ASSERT_TRUE(server->accept());
        eng->scenes().loadScene("Game");
        frames(2);
        ASSERT_NE(Game::instance, nullptr);
        // Taking this request off the stream lets the first readRequest of a test return something
        // the test itself caused.
        auto first = server->readRequest();
        ASSERT_TRUE(first);
        ASSERT_EQ(GameMessages::peekType(*first), GameMessages::GET_USERDATA);
    }

    void TearDown() override {
        Global::g_gameScoketManager.disConnect();
        // The engine must go before the members are destroyed. The UI system holds a pointer to
        // res, and res is declared after eng and would otherwise be destroyed first.
        eng.reset();
        resetPlayGlobals();
    }

    // Fixtures that tap the scene's widgets get the UI system (input routing, null drawing).
    virtual bool wantsUi() const { return false; }

    // A tap on the centre of a scene object ("Name" or "Name/child/..."), as a finger would.
    void tap(const std::string& path) {
        const auto slash = path.find('/');
        // The first part of the path is searched for in the whole scene, the rest as a path below
        // that object. For "MenuForm/OpenBtn" that is MenuForm first and then its child OpenBtn.
        engine::GameObject* go = eng->scenes().findDeep(path.substr(0, slash));
        if (go && slash != std::string::npos) go = go->find(path.substr(slash + 1));
        // A failed assertion leaves this helper but not the calling test, which goes on without
        // the tap.
        ASSERT_NE(go, nullptr) << path;
        auto p = go->transform().position();
        float dx = 0, dy = 0;
        // Input takes design coordinates, so the world position has to be converted first.
        engine::RenderBackend::worldToDesign(p.x, p.y, dx, dy);
        engine::Input::tap(dx, dy);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) eng->runFrame(kDt);
    }
    // Adding 0.5 rounds to the nearest frame count. Without it, a quotient such as 113.999 for 1.9
    // s would be cut to 113 instead of 114.
    void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }

    // Sends one server message and waits (bounded) until the receive thread queued it.
    void deliver(const GameMessages::MessageBuffer& m) {
        ASSERT_TRUE(server->sendAnswer(m.bytes()));
        // The wait looks only for a queue that is not empty. If an earlier message is still in it,
        // this returns at once, so frames should run between two deliveries.
        ASSERT_TRUE(eventually([] { return !GameRecv::g_recvData.empty(); }));
    }
    void sendPing() {
        GameMessages::MessageBuffer m;
        GameMessages::buildPing(m);
        deliver(m);
    }

    engine::GameObject* popup(const std::string& name) {
        auto* pm = PopupManager::instance();
        return pm ? pm->getPopup(name) : nullptr;
    }
    bool popupShown(const std::string& name) {
        auto* p = popup(name);
        return p && p->activeSelf();
    }
    std::string messageBoxText() {
        auto* p = popup("MessageBox");
        // A missing box, a box without its text label and a hidden box all give an empty string,
        // so tests can read empty as no message on show.
        auto* box = p ? p->getComponent<MessageBox>() : nullptr;
        return box && box->mssText && p->activeSelf() ? box->mssText->text : std::string();
    }
    // SetUp has asserted that the instance exists. The reference is good until TearDown destroys
    // the engine.
    Game& game() { return *Game::instance; }
};
