// Brinewick client entry point: options -> engine -> components and scenes -> loop.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/Global.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupComponents.h"
#include "lobby/PopupManager.h"
#include "lobby/ServerNotice.h"

#ifndef BRINEWICK_VERSION
#define BRINEWICK_VERSION "dev"
#endif
#ifndef BRINEWICK_CONTENT_DIR
#define BRINEWICK_CONTENT_DIR "content"
#endif

namespace {

struct Options {
    std::string demo;
    std::string screenshot;
    int frames = 0;  // 0 = run on the real clock until the window closes
    bool headless = false;
    bool nullRenderer = false;
};

void printHelp() {
    std::puts(
        "usage: brinewick [options]\n"
        "  --demo popups        show the message box and the notice bands in three languages\n"
        "  --frames N           run N frames of 1/60 s and exit\n"
        "  --screenshot FILE    write the last frame to FILE (PNG)\n"
        "  --headless           draw into memory (no window)\n"
        "  --null-renderer      draw nothing (no SDL video at all)\n"
        "  --help, --version");
}

// Returns false (after printing why) on a bad command line; `exit` is set for --help/--version.
bool parse(int argc, char** argv, Options& o, bool& exit) {
    exit = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs %s\n", a.c_str(), what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            printHelp();
            exit = true;
        } else if (a == "--version") {
            std::printf("brinewick %s\n", BRINEWICK_VERSION);
            exit = true;
        } else if (a == "--demo") {
            const char* v = value("a name");
            if (!v) return false;
            o.demo = v;
        } else if (a == "--screenshot") {
            const char* v = value("a file");
            if (!v) return false;
            o.screenshot = v;
        } else if (a == "--frames") {
            const char* v = value("a count");
            if (!v) return false;
            o.frames = std::atoi(v);
            if (o.frames <= 0) {
                std::fprintf(stderr, "--frames needs a positive count\n");
                return false;
            }
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--null-renderer") {
            o.nullRenderer = true;
        } else {
            std::fprintf(stderr, "unknown option %s (see --help)\n", a.c_str());
            return false;
        }
    }
    return true;
}

std::unique_ptr<engine::RenderBackend> makeBackend(const Options& o) {
    if (o.nullRenderer) return std::make_unique<engine::NullRenderBackend>();
    engine::SdlRenderBackend::Options so;
    so.mode = o.headless ? engine::SdlRenderBackend::Mode::Surface : engine::SdlRenderBackend::Mode::Window;
    std::string error;
    auto b = engine::SdlRenderBackend::create(so, &error);
    if (!b && !o.headless) {
        std::fprintf(stderr, "no window (%s); drawing into memory\n", error.c_str());
        so.mode = engine::SdlRenderBackend::Mode::Surface;
        b = engine::SdlRenderBackend::create(so, &error);
    }
    if (!b) {
        std::fprintf(stderr, "no renderer: %s\n", error.c_str());
        return nullptr;
    }
    return b;
}

// The popup demo: a sea-coloured backdrop, a message box, the notice band and the ticker.
class PopupDemo : public engine::Cloneable<PopupDemo> {
public:
    void start() override {
        PopupManager* pm = PopupManager::instance();
        if (!pm) return;
        if (auto* go = pm->showPopup("MessageBox"))
            if (auto* box = go->getComponent<MessageBox>())
                box->initMessageBox("서버와 연결이 끊어졌습니다.\nThe connection to the server was lost.\nサーバーとの接続が切れました。",
                                    "OK", "CANCEL");
        for (const char* t : {"보너스 메달을 받았습니다!", "You received bonus medals!", "ボーナスメダルを獲得しました！"})
            Global::alramMessage(t);
        if (auto* go = pm->showPopup("ServerNotice"))
            if (auto* notice = go->getComponent<ServerNotice>()) {
                if (notice->scllLabel)
                    notice->scllLabel->text = "★ 잭팟 JACKPOT ジャックポット ★  Welcome to the deep-sea arcade!";
                notice->setServerNotice(1, "");
                notice->setServerNotice(1, "");
            }
    }
};

void buildDemoScene(engine::Scene& scene, const engine::Resources& resources) {
    auto& bg = scene.createObject("Background");
    bg.transform().setLocalScale(engine::RenderBackend::kUnitsPerPixel);
    auto& water = bg.addComponent<engine::Sprite>();
    water.size = {720, 1280};
    water.look = {{18, 92, 140, 255}, {4, 20, 48, 255}, {4, 20, 48, 255}, 0, 0};
    auto& title = bg.createChild("Title");
    title.transform().setLocalPosition(0, 520, 0);
    auto& l = title.addComponent<engine::Label>();
    l.size = {680, 100};
    l.text = "Brinewick";
    l.style.size = 64;
    l.style.bold = true;
    l.style.color = {255, 222, 130, 255};
    l.style.outline = 3;
    l.style.outlineColor = {60, 30, 0, 255};
    l.style.align = engine::TextAlign::Center;
    PopupManager::create(scene, &resources);
    scene.createObject("Demo").addComponent<PopupDemo>();
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    bool exit = false;
    if (!parse(argc, argv, opt, exit)) return 2;
    if (exit) return 0;
    if (opt.demo.empty()) {
        std::fprintf(stderr, "nothing to run yet: try --demo popups\n");
        return 2;
    }
    if (opt.demo != "popups") {
        std::fprintf(stderr, "unknown demo %s\n", opt.demo.c_str());
        return 2;
    }

    engine::Engine eng;
    engine::Resources resources(std::string(BRINEWICK_CONTENT_DIR) + "/resources");
    auto backend = makeBackend(opt);
    if (!backend) return 1;
    auto ui = std::make_unique<engine::UiSystem>(std::move(backend), &resources);
    ui->pumpSdlEvents = !opt.nullRenderer;
    auto& uiRef = *ui;
    eng.addSystem(std::move(ui));

    engine::registerUiComponents();
    registerPopupComponents();
    eng.scenes().registerScene("Demo", [&resources](engine::Scene& s) { buildDemoScene(s, resources); });
    eng.scenes().loadScene("Demo");

    if (opt.frames > 0) {
        for (int i = 0; i < opt.frames && !eng.quitRequested(); ++i) {
            if (i == opt.frames - 1 && !opt.screenshot.empty()) uiRef.backend().requestScreenshot(opt.screenshot);
            eng.runFrame(1.0 / 60.0);
        }
    } else {
        if (!opt.screenshot.empty()) uiRef.backend().requestScreenshot(opt.screenshot);
        eng.run();
    }
    if (!opt.screenshot.empty() && !uiRef.backend().lastScreenshotError().empty()) {
        std::fprintf(stderr, "screenshot failed: %s\n", uiRef.backend().lastScreenshotError().c_str());
        return 1;
    }
    return 0;
}
