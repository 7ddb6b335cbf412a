/*
 * Assembles the client and drives its frames. init builds the platform, web, audio and UI services
 * in the order they depend on each other, registers components and scenes, and loads the first
 * scene. The web service stays with ClientApp, while the engine takes ownership of the other
 * systems, so ui_, platform_ and the event callback only borrow pointers to them. run needs a
 * successful init, because it uses ui_ without a check. With a play room or the lobby option set,
 * both methods hand over to DevPlay.
 */
#include "app/ClientApp.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/DevPlay.h"
#include "app/PopupDemo.h"
#include "app/WindowProbe.h"
#include "core/Global.h"
#include "core/InstallPaths.h"
#include "core/Log.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Random.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "lobby/PopupComponents.h"
#include "rewards/purchase/IAPManager.h"
#include "services/PicturePicker.h"
#include "web/WebManager.h"
#include "web/WebSetup.h"

#ifndef BRINEWICK_CONTENT_DIR
#define BRINEWICK_CONTENT_DIR "content"
#endif

namespace {

// host:port with nothing that could change what the URL means.
bool plainHostPort(const std::string& s) {
    if (s.empty() || s.size() > 255) return false;
    // The cast matters because isalnum is undefined for negative values, which a plain char
    // holding a non-ASCII byte can have.
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':') return false;
    return true;
}

// The null renderer wins over headless. A window that cannot be created falls back to drawing into
// memory, whereas a headless failure has nothing left to try and returns null, which makes init
// fail.
std::unique_ptr<engine::RenderBackend> makeBackend(const ClientOptions& o) {
    if (o.nullRenderer) return std::make_unique<engine::NullRenderBackend>();
    engine::SdlRenderBackend::Options so;
    so.mode = o.headless ? engine::SdlRenderBackend::Mode::Surface : engine::SdlRenderBackend::Mode::Window;
    so.width = o.windowWidth;
    so.height = o.windowHeight;
    std::string error;
    auto backend = engine::SdlRenderBackend::create(so, &error);
    if (!backend && !o.headless) {
        std::fprintf(stderr, "brinewick: no window (%s); drawing into memory\n", error.c_str());
        so.mode = engine::SdlRenderBackend::Mode::Surface;
        backend = engine::SdlRenderBackend::create(so, &error);
    }
    if (!backend) std::fprintf(stderr, "brinewick: no renderer: %s\n", error.c_str());
    return backend;
}

} // namespace

ClientApp::ClientApp(ClientOptions options) : options_(std::move(options)), engine_(std::make_unique<engine::Engine>()) {}

ClientApp::~ClientApp() {
    // Scenes go before the services their objects use.
    engine_.reset();
    // Left to themselves, members are destroyed in reverse order of declaration, so web_ would go
    // first while engine systems still hold pointers into it. The explicit resets turn that order
    // round.
    web_.reset();
}

bool ClientApp::init() {
    engine::Engine& eng = *engine_;
    // Zero means no seed was given, so the engine's own seeding is left alone.
    if (options_.seed != 0) eng.random().seed(options_.seed);

    engine::Platform::Options po;
    po.configFolder = options_.configDir;
    po.dataFolder = options_.dataDir;
    po.protectedKeys = {"UserPWD"};
    po.languageOverride = options_.lang;
    // The bot's throwaway sign-in stays in its own folder, not the desktop keyring.
    if (options_.bot) po.credentials = engine::CredentialBackend::File;
    auto platform = std::make_unique<engine::Platform>(std::move(po));
    // The raw pointer is taken before the move empties the unique_ptr. It stays valid as long as
    // the engine owns the system.
    platform_ = platform.get();
    eng.addSystem(std::move(platform));

    std::string host = options_.bootstrapHost.empty() ? "127.0.0.1:9090" : options_.bootstrapHost;
    if (!plainHostPort(host)) {
        std::fprintf(stderr, "brinewick: --server takes HOST:PORT\n");
        return false;
    }
    WebManager::WEB_API_GET_SERVERINFO = "http://" + host + "/Brinewick/GetServerInfo.php";
    if (!options_.storeKeyFile.empty()) {
        std::ifstream in(options_.storeKeyFile, std::ios::binary);
        std::ostringstream key;
        key << in.rdbuf();
        // The stream test catches a file that could not be opened; the text search also rejects an
        // empty file or one holding something else. The key itself is not parsed here.
        if (!in || key.str().find("PUBLIC KEY") == std::string::npos) {
            std::fprintf(stderr, "brinewick: --store-key: no public key in %s\n", options_.storeKeyFile.c_str());
            return false;
        }
        IAPManager::storePublicKey = key.str();
    }

    WebSetup::Options wo;
    wo.catalogueUrl = options_.catalogueUrl.empty() ? "http://" + host + "/catalogue/" : options_.catalogueUrl;
    wo.cacheDir = options_.cacheDir;
    wo.resourceRoot = InstallPaths::contentRoot("brinewick", BRINEWICK_CONTENT_DIR) + "/resources";
    Global::resourceRoot = wo.resourceRoot;
    Log::debug("brinewick: resources in ", Global::resourceRoot);
    // This has to exist before audio and UI are created, since both receive a pointer to its
    // resources.
    web_ = std::make_unique<WebSetup>(eng, wo);

    eng.addSystem(engine::Audio::create(options_.mute ? engine::Audio::Output::Null : engine::Audio::Output::Device,
                                        &web_->resources()));

    auto backend = makeBackend(options_);
    if (!backend) return false;
    auto ui = std::make_unique<engine::UiSystem>(std::move(backend), &web_->resources());
    // The null renderer runs without SDL video, so there are no window events to pump.
    ui->pumpSdlEvents = !options_.nullRenderer;
    ui->alwaysRender = options_.alwaysRender;
    engine::Platform* p = platform_;
    PicturePicker* picker = &PicturePicker::of(eng);  // files dropped on the window
    WindowProbe* probe = nullptr;
    if (!options_.windowState.empty() || !options_.shotDir.empty()) {
        WindowProbe::Options wpo;
        wpo.stateFile = options_.windowState;
        wpo.shotDir = options_.shotDir;
        // The probe keeps working with this UI object after the later move into the engine,
        // because moving the unique_ptr does not move the object it points to.
        auto made = std::make_unique<WindowProbe>(std::move(wpo), *ui, platform_);
        probe = made.get();
        eng.addSystem(std::move(made));
    }
    // Handlers run in this order and the first to return true ends the chain, so an event taken by
    // the probe never reaches the picker or the platform. The probe is null unless a state file or
    // shot folder was given.
    ui->eventFilter = [p, picker, probe](const SDL_Event& e) {
        return (probe && probe->handleEvent(e)) || picker->handleEvent(e) || p->handleEvent(e);
    };
    WebSetup* web = web_.get();
    ui->remotePictures = [web](const std::string& name) { return web->cachedPicture(name); };
    ui_ = ui.get();
    eng.addSystem(std::move(ui));

    // Quitting from a dialog ends the frame loop.
    if (!Global::hooks.quitApplication) Global::hooks.quitApplication = [&eng] { eng.requestQuit(); };

    // Components and scenes are registered before DevPlay or loadScene can ask for them by name.
    engine::registerUiComponents();
    engine::registerColliderComponents();
    registerPopupComponents();
    registerGameComponents();

    eng.scenes().registerScene("PopupDemo", [this](engine::Scene& s) { buildPopupDemo(s, web_->resources()); });
    registerGameScenes(*this);

    if (options_.playRoom > 0 || options_.playLobby) return DevPlay::begin(*this);
    // A demo name beats --scene, which beats the normal first scene. A demo other than "popups"
    // gives an empty name, which the check below refuses.
    std::string first = !options_.demo.empty() ? (options_.demo == "popups" ? "PopupDemo" : "")
                        : !options_.firstScene.empty() ? options_.firstScene
                                                       : firstGameScene();
    if (first.empty() || !eng.scenes().hasScene(first)) {
        std::fprintf(stderr, "brinewick: no scene named '%s'\n", first.c_str());
        return false;
    }
    eng.scenes().loadScene(first);
    return true;
}

int ClientApp::run() {
    // This condition must stay the same as the one in init, which loaded no first scene when it
    // chose DevPlay.
    if (options_.playRoom > 0 || options_.playLobby) return DevPlay::run(*this);
    engine::Engine& eng = *engine_;
    const std::string& shot = options_.screenshot;
    // A frame count gives each frame a fixed step of 1/60 s whatever the real time taken, so 120
    // frames advance the game by 2 s.
    if (options_.frames > 0) {
        for (int i = 0; i < options_.frames && !eng.quitRequested(); ++i) {
            // The request goes in before the last frame runs, so that frame is the one captured.
            // With 120 frames this happens at i = 119.
            if (i == options_.frames - 1 && !shot.empty()) ui_->backend().requestScreenshot(shot);
            eng.runFrame(1.0 / 60.0);
        }
    } else {
        if (!shot.empty()) ui_->backend().requestScreenshot(shot);
        eng.run();
    }
    if (!shot.empty() && !ui_->backend().lastScreenshotError().empty()) {
        std::fprintf(stderr, "brinewick: screenshot failed: %s\n", ui_->backend().lastScreenshotError().c_str());
        return 1;
    }
    return 0;
}
