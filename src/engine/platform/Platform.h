#pragma once
// The desktop's services as the game sees them: plain settings, protected credentials,
// focus changes, quit requests, opening links, vibration, screen sleep and the system
// language. The engine owns one (added as a system: Platform::of(engine) finds it).
//
// Window events: exactly one system may drain SDL's queue. Where the input layer pumps it,
// route every event through handleEvent first (e.g. as that layer's event filter). Where
// nothing else does, set pumpSdlEvents: pollEvents then drains the queue and hands what
// handleEvent leaves to the event sink. Main thread only.

#include "engine/core/EngineSystem.h"
#include "engine/platform/CredentialStore.h"
#include "engine/platform/UrlOpener.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;

namespace engine {

class SettingsStore;

class Platform final : public EngineSystem {
public:
    struct Options {
        // Empty: the user's folders ($XDG_CONFIG_HOME or ~/.config, $XDG_DATA_HOME or
        // ~/.local/share, plus /brinewick). Set them to run several clients side by side.
        std::filesystem::path configFolder;
        std::filesystem::path dataFolder;
        CredentialBackend credentials = CredentialBackend::Auto;
        // Keys whose plain-settings value an earlier installation may have left: moved once
        // into the credential store at start-up.
        std::vector<std::string> protectedKeys;
        // Empty: xdg-open. Tests inject one that records the call.
        UrlOpener::Launcher launcher;
        // Non-empty: reported instead of the detected system language (tests, --lang).
        std::string languageOverride;
    };

    explicit Platform(Options options);
    ~Platform() override;

    // The engine's platform, or nullptr when none was added.
    static Platform* of(Engine& engine);
    // The running engine's settings; nullptr without a running engine or its platform.
    static SettingsStore* currentSettings();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    SettingsStore& settings() { return *settings_; }
    CredentialStore& credentials() { return *credentials_; }

    // Only http and https links are opened; false when refused or not started.
    bool openURL(std::string_view url);
    // There is no vibration motor on a desktop: writes a log line.
    void vibrate();
    // Keeps the screen from blanking while the game runs (true) or lets it (false).
    void keepScreenAwake(bool awake);
    // Lower-case primary language code ("ko", "ja", "en", ...); "" when unknown.
    std::string systemLanguage() const;

    // Quit: asked for by the game or by the window; the running engine ends its loop.
    void requestQuit();
    bool quitRequested() const { return quitRequested_; }

    // Focus: every change reaches onApplicationFocus of the running engine's components and
    // then the listener, once; repeats of the same state are dropped.
    void setFocusListener(std::function<void(bool focused)> listener) { focusListener_ = std::move(listener); }
    void setFocused(bool focused);
    bool focused() const { return focused_; }

    // Takes the window's focus and quit events; true when the event was one of them (other
    // events are left to input handling).
    bool handleEvent(const SDL_Event& event);
    // Receives the events handleEvent leaves (pointer, keys, text input, window size).
    void setEventSink(std::function<void(const SDL_Event&)> sink) { eventSink_ = std::move(sink); }

    // With pumpSdlEvents set and SDL video running: drains SDL's event queue through
    // handleEvent and the sink.
    void pollEvents(Engine& engine) override;
    bool pumpSdlEvents = false;

private:
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<CredentialStore> credentials_;
    UrlOpener urls_;
    std::string languageOverride_;
    std::function<void(bool)> focusListener_;
    std::function<void(const SDL_Event&)> eventSink_;
    bool focused_ = true;
    bool quitRequested_ = false;
};

}  // namespace engine
