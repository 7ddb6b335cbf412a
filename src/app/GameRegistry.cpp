// The game's components and scenes, one line per subsystem. Each subsystem folder provides
// its own register functions; this file only lists them, in boot -> lobby -> play order.

#include "app/ClientApp.h"
#include "boot/BootScenes.h"
#include "boot/GooglePlayManager.h"
#include "engine/core/Engine.h"
#include "lobby/LobbyScene.h"
#include "play/GameScene.h"
#include "rewards/purchase/IAPManager.h"
#include "web/WebManager.h"
#include "web/WebSetup.h"

void registerGameComponents() {
}

void registerGameScenes(ClientApp& app) {
    LobbyScene::registerScene(app.engine().scenes(), app.web().resources());
    // The games service and the store answer on the same host as the server info.
    const std::string& info = WebManager::WEB_API_GET_SERVERINFO;
    if (auto cut = info.find("/Brinewick/"); cut != std::string::npos) {
        GooglePlayManager::gamesServiceUrl = info.substr(0, cut) + "/games/";
        IAPManager::storeUrl = info.substr(0, cut) + "/store/";
    }
    registerBootScenes(app.engine().scenes(), app.web().resources());
    GameScene::registerScene(app.engine().scenes(), app.web().resources());
}

const char* firstGameScene() {
    return "Company";
}
