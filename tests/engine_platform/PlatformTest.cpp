/*
 * Covers the link opener, locale parsing and the Platform object that joins them with settings,
 * credentials, window focus and quitting. Programs are started through a launcher function the
 * tests replace, and SDL events are built by hand and passed straight to handleEvent, so no window
 * or browser is needed. A Platform works on its own or as a system of an Engine; in the second
 * case focus changes go on to components and a quit request reaches the engine. Settings written
 * beforehand matter, since plain secrets are moved while the Platform is constructed.
 */
#include "TestFiles.h"

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/SystemLanguage.h"
#include "engine/platform/UrlOpener.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace engine;

TEST(UrlOpener, OpensOnlyHttpLinksAsOneArgument) {
    std::vector<std::vector<std::string>> launched;
    // Records the command instead of running it; returning true reports a successful launch.
    UrlOpener opener([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    // The scheme is matched without regard to case. Shell characters are accepted because the link
    // travels as a single argument and no shell reads it.
    const char* accepted[] = {"https://example.org/store?id=1&x=2", "HTTP://example.org", "http://a/$(reboot);`x`"};
    for (const char* url : accepted)
        EXPECT_TRUE(opener.open(url)) << url;
    // Stops the test here if a launch is absent, since the next line indexes the third one.
    ASSERT_EQ(launched.size(), 3u);
    EXPECT_EQ(launched[2], (std::vector<std::string>{"xdg-open", "http://a/$(reboot);`x`"}));

    const char* refused[] = {"",
                             "file:///etc/passwd",
                             "javascript:alert(1)",
                             "market://details?id=x",
                             "-d http://x",
                             "http://",
                             "https://example.org/a b",
                             "https://example.org/\nrm",
                             "ftp://example.org",
                             "httpx://example.org"};
    for (const char* url : refused)
        EXPECT_FALSE(opener.open(url)) << url;
    // Still three: a refused link must not get as far as the launcher.
    EXPECT_EQ(launched.size(), 3u);
}

TEST(UrlOpener, DetachedSpawnStartsAProgramAndRefusesAnEmptyCommand) {
    // This one starts a real process; the true command simply exits at once.
    EXPECT_TRUE(UrlOpener::spawnDetached({"true"}));
    EXPECT_FALSE(UrlOpener::spawnDetached({}));
}

TEST(SystemLanguage, PrimaryCodeFromLocaleNames) {
    // The code is the part before "_" or "-", in lower case: "ko-KR" gives "ko" and "EN" gives
    // "en". "C", "POSIX", an empty name and a single letter name no language and give an empty
    // string.
    const std::pair<const char*, const char*> cases[] = {
        {"ja_JP.UTF-8", "ja"}, {"ko-KR", "ko"}, {"fr_FR", "fr"}, {"EN", "en"},
        {"C", ""},             {"POSIX", ""},   {"", ""},        {"x", ""}};
    for (auto [locale, code] : cases)
        EXPECT_EQ(SystemLanguage::fromLocale(locale), code) << locale;
}

namespace {

// Keeps every file inside the scratch folder, picks the file credential backend and swaps in a
// launcher that starts nothing, so a test leaves the user's own settings alone.
Platform::Options testOptions(const testfiles::ScratchDir& dir) {
    Platform::Options o;
    o.configFolder = dir.path() / "config";
    o.dataFolder = dir.path() / "data";
    o.credentials = CredentialBackend::File;
    o.launcher = [](const std::vector<std::string>&) { return true; };
    return o;
}

// Zero-filled first, so the fields a test does not set have a known value.
SDL_Event windowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}

}  // namespace

TEST(Platform, FocusChangesReachTheListenerOnceAndQuitIsRecorded) {
    testfiles::ScratchDir dir("platform");
    Platform p(testOptions(dir));
    std::vector<bool> heard;
    p.setFocusListener([&](bool f) { heard.push_back(f); });

    EXPECT_TRUE(p.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)));
    // Focus is already lost, so the event counts as handled but the listener is not called again:
    // three focus events give two entries in heard.
    EXPECT_TRUE(p.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)));
    EXPECT_TRUE(p.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)));
    // False means the event was not one the platform deals with.
    EXPECT_FALSE(p.handleEvent(windowEvent(SDL_WINDOWEVENT_MOVED)));
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));

    EXPECT_FALSE(p.quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(p.handleEvent(quit));
    EXPECT_TRUE(p.quitRequested());
}

TEST(Platform, MovesPlainProtectedKeysAtStartAndHonoursLanguageOverride) {
    testfiles::ScratchDir dir("startup");
    {
        // Plays the part of an earlier run and writes to the same config folder testOptions names.
        // It must finish before the Platform below is built.
        SettingsStore old(dir.path() / "config");
        old.setString("UserPWD", "from-old-install");
        old.setString("UserID", "diver");
    }
    auto options = testOptions(dir);
    // Only the keys listed here are moved, which is why UserID stays in the plain settings.
    options.protectedKeys = {"UserPWD"};
    options.languageOverride = "ja_JP.UTF-8";
    Platform p(std::move(options));
    EXPECT_FALSE(p.settings().hasKey("UserPWD"));
    EXPECT_EQ(p.settings().getString("UserID"), "diver");
    EXPECT_EQ(p.credentials().get("UserPWD"), "from-old-install");
    EXPECT_EQ(p.systemLanguage(), "ja");
    EXPECT_TRUE(p.openURL("https://example.org"));
    EXPECT_FALSE(p.openURL("file:///x"));
}

namespace {

class FocusLog : public Component {
public:
    std::vector<bool> seen;
    void onApplicationFocus(bool focused) override { seen.push_back(focused); }
};

}  // namespace

TEST(Platform, WindowFocusReachesActiveComponentsAndQuitStopsTheEngine) {
    testfiles::ScratchDir dir("engine");
    Engine engine;
    // The engine takes ownership and returns the system it was given, so the cast back to Platform
    // holds and p lives as long as engine.
    auto& p = static_cast<Platform&>(engine.addSystem(std::make_unique<Platform>(testOptions(dir))));
    EXPECT_EQ(Platform::of(engine), &p);
    auto& live = engine.scenes().activeScene().createObject("live").addComponent<FocusLog>();
    GameObject& hidden = engine.scenes().activeScene().createObject("hidden");
    auto& off = hidden.addComponent<FocusLog>();
    hidden.setActive(false);
    engine.runFrame(0.02);

    p.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    p.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    // No frame has run since the events, so components are told from within handleEvent. The
    // inactive object's component hears neither change.
    EXPECT_EQ(live.seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(off.seen.empty());

    EXPECT_FALSE(engine.quitRequested());
    p.requestQuit();
    // The request shows on the engine at once, without another frame.
    EXPECT_TRUE(engine.quitRequested());
}
