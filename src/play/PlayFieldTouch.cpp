#include "play/PlayFieldTouch.h"

#include "play/DropperManager.h"
#include "play/Game.h"

bool PlayFieldTouch::onPointerDown(const engine::PointerEvent&) {
    if (Game::instance) {
        if (Game::noReConnect) return true;
        Game::instance->onPointerPress();
    }
    if (DropperManager::instance) DropperManager::instance->clickScreenTouch();
    return true;
}
