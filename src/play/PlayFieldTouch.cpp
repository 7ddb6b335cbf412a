/*
 * Presses are consumed even while Game::noReConnect keeps them from reaching the dropper.
 */
#include "play/PlayFieldTouch.h"

#include "play/DropperManager.h"
#include "play/Game.h"

bool PlayFieldTouch::onPointerDown(const engine::PointerEvent&) {
    if (Game::instance && Game::noReConnect) return true;
    if (DropperManager::instance) DropperManager::instance->clickScreenTouch();
    return true;
}
