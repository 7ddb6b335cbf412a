/*
 * Shows a localised tips text and, when hidden, records in the settings that it has been seen. The
 * close button only deactivates the object; the record is written in onDisable, so every way of
 * hiding it counts.
 */
#include "lobby/TipsForm.h"

#include "core/Global.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "lobby/PopupManager.h"

void TipsForm::awake() { registerHandler("clickClose", [this] { clickClose(); }); }

void TipsForm::clickClose() {
    PopupManager::playButtonSound();
    gameObject().setActive(false);
}

void TipsForm::onEnable() {
    if (contentLabel) contentLabel->text = Global::localize("INGAME_INFO");
}

void TipsForm::onDisable() {
    // Hiding can happen with no engine or platform current; nothing is recorded then.
    if (engine::Engine* e = engine::Engine::current())
        if (engine::Platform* p = engine::Platform::of(*e)) p->settings().setInt("INGAMETIPS", 1);
}

void TipsForm::remap(const engine::CloneMap& map) { contentLabel = map.map(contentLabel); }
