// The game's components and scenes, one line per subsystem. Each subsystem folder provides
// its own register functions; this file only lists them, in boot -> lobby -> play order.

#include "app/ClientApp.h"

void registerGameComponents() {
}

void registerGameScenes(ClientApp& /*app*/) {
}

const char* firstGameScene() {
    return "Company";
}
