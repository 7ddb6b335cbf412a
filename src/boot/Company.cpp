/*
 * Drives the opening scene from settings to scene change. Waking prepares the key table, the
 * stored login and the language; starting sets the default volume and makes sure the logo object
 * has an animator, building one from its sprite frames if needed. The per-frame update then waits
 * for that animator to finish one pass before it loads the next scene.
 */
#include "boot/Company.h"

#include <string>

#include "boot/StoredLogin.h"
#include "core/Global.h"
#include "core/Log.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Sprite.h"
#include "lobby/SoundManager.h"

Company* Company::instance = nullptr;

int Company::languageFor(const std::string& systemLanguage) {
    if (systemLanguage == "ko") return 0;
    if (systemLanguage == "ja") return 2;
    return 1;
}

void Company::awake() {
    instance = this;
    engine::Platform* platform = engine::Platform::of(engine());
    if (platform) platform->keepScreenAwake(true);
    if (!Global::loadKeyTable()) Log::error("boot: the cipher key resource is missing or malformed");
    StoredLogin::migrateLegacyPassword();
    if (!platform) return;
    engine::SettingsStore& s = platform->settings();
    // The default of -1 marks a language never stored, which falls into the range check below and
    // is then chosen from the system and saved.
    Global::gLang = s.getInt("LANGUAGE", -1);
    if (platform->systemLanguage() == "xx") {
        Global::gLang = Global::kPseudoLang;  // a test mode of the run; never stored
    } else if (Global::gLang < 0 || Global::gLang > 2) {
        // Unset (or a column this build does not have): pick it from the system once.
        Global::gLang = languageFor(platform->systemLanguage());
        s.setInt("LANGUAGE", Global::gLang);
    }
}

void Company::start() {
    engine::Platform* platform = engine::Platform::of(engine());
    SoundManager::instance().default_volume = platform ? platform->settings().getFloat("VOLUME", 0.5f) : 0.5f;
    if (!aniObj) return;
    aniObj->setActive(true);
    comAni = aniObj->getComponent<engine::Animator>();
    if (!comAni) {
        // The logo strip's frames, evenly over its length.
        auto* sprite = aniObj->getComponent<engine::Sprite>();
        // At least one frame is assumed, so a missing or empty sprite cannot cause a division by
        // zero in the key times.
        const int frames = sprite && sprite->frameCount > 0 ? sprite->frameCount : 1;
        engine::AnimatorState logo;
        logo.name = kLogoState;
        logo.duration = kLogoSeconds;
        engine::AnimatorTrack track;
        track.property = "frame";
        track.stepped = true;
        // Key i sits at i/frames of the length. With 5 frames over 2.5 seconds the keys are at 0,
        // 0.5, 1, 1.5 and 2, which leaves the last frame its own half second.
        for (int i = 0; i < frames; ++i) track.keys.push_back({kLogoSeconds * static_cast<float>(i) / static_cast<float>(frames), static_cast<float>(i)});
        logo.tracks.push_back(std::move(track));
        comAni = &aniObj->addComponent<engine::Animator>();
        comAni->addState(std::move(logo));
        comAni->play(kLogoState, 0.0f);
    }
}

void Company::update() {
    // The flag is set before the load is requested, so later updates that still run in this scene
    // do not request it again.
    if (googleLogin || !comAni || comAni->normalizedTime() < 1.0f) return;
    googleLogin = true;
    Global::gAchievList.clear();
    engine().scenes().loadScene("Title");
}

void Company::onDestroy() {
    // Only the current holder clears the pointer; if another Company has woken since, its
    // registration stays.
    if (instance == this) instance = nullptr;
}

void Company::remap(const engine::CloneMap& map) {
    map.fix(aniObj);
    map.fix(comAni);
}
