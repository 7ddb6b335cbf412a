// The game's components and scenes, one line per subsystem. Each subsystem folder provides
// its own register functions; this file only lists them, in boot -> lobby -> play order.

#include "app/ClientApp.h"
#include "engine/core/Engine.h"
#include "play/GameScene.h"
#include "web/WebSetup.h"

void registerGameComponents() {
}

void registerGameScenes(ClientApp& app) {
    GameScene::registerScene(app.engine().scenes(), app.web().resources());
}

const char* firstGameScene() {
    return "Company";
}
