/*
 * Builds the settings, credential and link services at start-up, then turns SDL events into focus
 * and quit state. Events come in through handleEvent, either from pollEvents or from another
 * caller, and end in setFocused or requestQuit. Both record the state here first and then tell the
 * current engine, if there is one.
 */
#include "engine/platform/Platform.h"

#include "engine/core/Engine.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/SystemLanguage.h"
#include "engine/platform/UserFolders.h"

#include <SDL.h>

#include "core/Log.h"

namespace engine {

Platform::Platform(Options options)
    : settings_(std::make_unique<SettingsStore>(options.configFolder.empty() ? UserFolders::config()
                                                                              : options.configFolder)),
      credentials_(makeCredentialStore(options.credentials,
                                       options.dataFolder.empty() ? UserFolders::data() : options.dataFolder)),
      urls_(options.launcher ? UrlOpener(std::move(options.launcher)) : UrlOpener()),
      languageOverride_(std::move(options.languageOverride)) {
    // Runs in the body because it needs both stores built; a key that cannot be moved does not
    // stop the start-up.
    for (const std::string& key : options.protectedKeys)
        migratePlainSecret(*settings_, *credentials_, key);
}

Platform::~Platform() = default;

Platform* Platform::of(Engine& engine) { return engine.findSystem<Platform>(); }

SettingsStore* Platform::currentSettings() {
    Engine* e = Engine::current();
    Platform* p = e ? of(*e) : nullptr;
    return p ? &p->settings() : nullptr;
}

void Platform::requestQuit() {
    // Set before the engine check, so the request is remembered even when no engine is running.
    quitRequested_ = true;
    if (Engine* e = Engine::current())
        e->requestQuit();
}

void Platform::pollEvents(Engine&) {
    if (!pumpSdlEvents || !SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    // Empties the whole queue in one call; without a sink, unhandled events are dropped.
    while (SDL_PollEvent(&event))
        if (!handleEvent(event) && eventSink_)
            eventSink_(event);
}

bool Platform::openURL(std::string_view url) { return urls_.open(url); }

void Platform::vibrate() { Log::info("platform: vibrate"); }

void Platform::keepScreenAwake(bool awake) {
    if (awake)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

std::string Platform::systemLanguage() const {
    // The override is reduced like a locale: "ja_JP.UTF-8" gives "ja", while "C" gives "" and does
    // not fall back to detection.
    return languageOverride_.empty() ? SystemLanguage::detect() : SystemLanguage::fromLocale(languageOverride_);
}

void Platform::setFocused(bool focused) {
    if (focused == focused_)
        return;
    // Stored before the callbacks, so they read the new state and a nested call with the same
    // value returns at once.
    focused_ = focused;
    if (Engine* e = Engine::current())
        e->sendApplicationFocus(focused);
    if (focusListener_)
        focusListener_(focused);
}

bool Platform::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        requestQuit();
        return true;
    case SDL_APP_WILLENTERBACKGROUND:
        setFocused(false);
        return true;
    case SDL_APP_DIDENTERFOREGROUND:
        setFocused(true);
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            setFocused(true);
            return true;
        }
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            setFocused(false);
            return true;
        }
        // SDL can also send SDL_QUIT when the last window closes, so requestQuit may run twice.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            requestQuit();
            return true;
        }
        return false;
    default:
        return false;
    }
}

}  // namespace engine
