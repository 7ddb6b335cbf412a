#include "app/DevPlay.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "app/ClientApp.h"
#include "engine/core/Engine.h"
#include "core/UserMenuData.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiSystem.h"
#include "lobby/PopupManager.h"
#include "play/DropperManager.h"
#include "play/Game.h"
#include "play/HistoryPopup.h"
#include "play/RealityCheck.h"
#include "play/PlaySession.h"
#include "lobby/MenuForm.h"
#include "play/W_UPChoiceMssBox.h"
#include "play/WUPPopup.h"
#include "play/WheelPnnel.h"
#include "play/YesiManager.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// First line of `path` without its line end; false when it cannot be read.
bool readFirstLine(const std::string& path, std::string& out) {
    // An empty file counts as unreadable too, since getline then extracts nothing. A first line of
    // spaces alone succeeds and gives an empty string.
    std::ifstream in(path);
    if (!in || !std::getline(in, out)) return false;
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return true;
}

bool popupShown(const char* name) {
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->getPopup(name) : nullptr;
    return go && go->activeInHierarchy();
}

// Whether the moment `--shot-when` waits for is on screen; the gamble steps it along (OK in
// the choice box, then one BIG call) and reports the popup once the card is dealt.
bool shotMoment(const std::string& when) {
    if (when == "win") return WheelPnnel::instance && WheelPnnel::instance->presenting() &&
                              WheelPnnel::instance->wheelResult.resultScore > 0;
    if (when == "choice") return popupShown("W_UPChoiceMssBox");
    if (when == "creature") {
        // The running preview is a child of the manager; plankton shows its swarm (children)
        // only after its opening wait, one a second: the picture waits for five of them.
        if (!YesiManager::instance || !YesiManager::instance->isRunning()) return false;
        for (const auto& preview : YesiManager::instance->gameObject().children()) {
            int shown = 0;
            for (const auto& part : preview->children())
                if (part->activeInHierarchy()) ++shown;
            if (shown >= (preview->name().starts_with("Plankton") ? 5 : 1)) return true;
        }
        return false;
    }
    if (when == "gamble") {
        if (popupShown("W_UPChoiceMssBox")) {
            PopupManager* pm = PopupManager::instance();
            if (auto* box = pm->getPopup("W_UPChoiceMssBox")->getComponent<W_UPChoiceMssBox>()) box->okClick();
            return false;
        }
        WUPPopup* wup = WUPPopup::find(true);
        if (!wup) return false;
        if (wup->countBet == 1 && !wup->bigsmallCheck) {
            wup->onClickBIG();
            return false;
        }
        return wup->countBet > 1 || wup->winGiftMoney == 0;
    }
    return false;
}

// Frames between the moment and its picture: lines drawn and cells lit, a card turned over.
int shotDelay(const std::string& when) { return when == "creature" ? 120 : when == "gamble" ? 40 : 30; }

// --show: what happens how many frames before the end of a counted run.
void showBeforeEnd(const std::string& what, int framesLeft) {
    PopupManager* popups = PopupManager::instance();
    auto history = [popups]() -> HistoryPopup* {
        engine::GameObject* go = popups ? popups->getPopup("HistoryPopup") : nullptr;
        // A popup that exists but is hidden counts as absent.
        return go && go->activeInHierarchy() ? go->getComponent<HistoryPopup>() : nullptr;
    };
    if (what == "history" || what == "replay") {
        // The steps match exact numbers, so a run must be long enough to pass through them: with
        // --frames 600 the step at 900 is never met. The machine gets 400 frames, about 6.7
        // seconds at 1/60 s, to settle before the history opens.
        if (framesLeft == 900) {  // the machine comes to rest
            if (DropperManager::instance) DropperManager::instance->stopAutoPlay();
            if (WheelPnnel::instance) WheelPnnel::instance->holdCycles = true;
        }
        if (framesLeft == 500 && Game::instance) Game::instance->gameObject().sendMessage("clickHistory");
        // The popup opened at 500 has had 200 frames, about 3.3 seconds, to fill; with no entries
        // there is nothing to replay.
        if (what == "replay" && framesLeft == 300)
            if (HistoryPopup* h = history(); h && !h->entries().empty()) h->replay(0);
    }
    if (what == "reality" && framesLeft == 600 && RealityCheck::instance) RealityCheck::instance->checkNow();
}

// The frame rate of a stretch the window was shown (from the arrival, or from being shown
// again, to being hidden, or to the end), for the idle bench; starts the next stretch.
void reportFrameRate(std::uint64_t& frames, double& seconds) {
    if (seconds <= 0) return;
    std::printf("brinewick: %llu frames drawn in %.1f s shown (%.1f per second)\n",
                static_cast<unsigned long long>(frames), seconds, frames / seconds);
    std::fflush(stdout);
    frames = 0, seconds = 0;
}

} // namespace

bool DevPlay::begin(ClientApp& app) {
    const ClientOptions& o = app.options();
    PlaySession::Options so;
    so.room = o.playRoom > 0 ? o.playRoom : 100;
    so.lobby = o.playLobby;
    so.userId = o.playUser;
    if (!o.playPasswordFile.empty() && !readFirstLine(o.playPasswordFile, so.password)) {
        std::fprintf(stderr, "brinewick: cannot read the password file %s\n", o.playPasswordFile.c_str());
        return false;
    }
    // Also catches a password file whose first line is blank.
    if (!so.userId.empty() && so.password.empty()) {
        std::fprintf(stderr, "brinewick: --user needs --password-file\n");
        return false;
    }
    PlaySession::begin(app.engine(), so);
    return true;
}

int DevPlay::run(ClientApp& app) {
    engine::Engine& eng = app.engine();
    PlaySession* session = PlaySession::find(eng);
    if (!session) return 1;
    const ClientOptions& o = app.options();
    bool announced = false;
    int counted = 0;
    int shotIn = -1;    // frames until the --shot-when picture; -1 = not yet seen
    bool shot = false;  // that picture was requested (it is written by the next frame)
    double shownSeconds = 0;        // of this stretch shown since the arrival
    std::uint64_t shownFrames = 0;  // drawn in that time
    auto last = std::chrono::steady_clock::now();
    while (!eng.quitRequested()) {
        if (session->state() == PlaySession::State::Failed) {
            std::fprintf(stderr, "brinewick: the room could not be entered: %s\n", session->error().c_str());
            return 1;
        }
        const bool inGame = session->state() == PlaySession::State::InGame;
        const bool arrived = inGame || session->state() == PlaySession::State::InLobby;
        if (arrived && !announced) {
            if (inGame)
                std::printf("brinewick: playing room %d as %s\n", o.playRoom, session->userId().c_str());
            else
                std::printf("brinewick: in the lobby as %s\n", session->userId().c_str());
            if (auto* sdl = dynamic_cast<engine::SdlRenderBackend*>(&app.ui().backend()))
                std::printf("brinewick: drawing with the %s renderer\n", sdl->rendererName().c_str());
            std::fflush(stdout);
            announced = true;
            const bool offerWins = o.shotWhen == "choice" || o.shotWhen == "gamble";
            if (o.playAuto || offerWins) {
                if (DropperManager::instance) DropperManager::instance->startAutoPlay();
                if (WheelPnnel::instance && !offerWins) WheelPnnel::instance->startAutoPlay();
                // Starting auto play slides the side menu; leave it in, as after a player's taps.
                if (MenuForm::instance && MenuForm::instance->btnOpen) MenuForm::instance->clickOpenMenu();
            }
            if (o.playCreature && Game::instance) {
                // The tips panel closed as its OK button does, then the field's double tap.
                Game::instance->gameObject().sendMessage("closeInGameTips");
                Game::instance->onPointerPress();
                Game::instance->onPointerPress();
            }
        }
        // The wheel's auto play turns itself off when the credit runs short.
        if (inGame && o.playAuto && o.shotWhen != "choice" && o.shotWhen != "gamble" && WheelPnnel::instance &&
            !WheelPnnel::instance->autoPlay &&
            UserMenuData::spinCount >= WheelPnnel::spinCost(UserMenuData::coinDropType)) {
            WheelPnnel::instance->startAutoPlay();
            if (MenuForm::instance && MenuForm::instance->btnOpen) MenuForm::instance->clickOpenMenu();
        }
        if (inGame && !o.shotWhen.empty()) {
            // One picture: the moment may hold on after it (a win still presented), and a
            // second countdown would take its picture after the moment has passed.
            if (shotIn < 0 && !shot && shotMoment(o.shotWhen)) shotIn = shotDelay(o.shotWhen);
            if (shotIn == 0 && !o.screenshot.empty()) {
                app.ui().backend().requestScreenshot(o.screenshot);
                shot = true;
            } else if (shotIn < 0 && shot) {
                break;
            }
            if (shotIn >= 0) --shotIn;
        }
        if (o.frames > 0 && inGame && !o.playShow.empty()) showBeforeEnd(o.playShow, o.frames - counted);
        if (o.frames > 0 && arrived) {
            if (counted == o.frames - 1 && !o.screenshot.empty() && o.shotWhen.empty())
                app.ui().backend().requestScreenshot(o.screenshot);
            if (counted++ >= o.frames) break;
        }
        // Real pace, idle while nothing moves; a counted run steps exact 1/60 s frames.
        const auto frameStart = std::chrono::steady_clock::now();
        const double dt = std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;
        const bool shown = app.ui().windowVisible();
        const std::uint64_t drawnBefore = app.ui().framesDrawn();
        eng.runFrame(o.frames > 0 ? kFrame : dt);
        eng.waitForNextFrame(frameStart);
        if (announced && shown) {
            shownSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
            shownFrames += app.ui().framesDrawn() - drawnBefore;
        }
        if (!app.ui().windowVisible()) reportFrameRate(shownFrames, shownSeconds);
    }
    reportFrameRate(shownFrames, shownSeconds);
    if (!o.screenshot.empty() && !app.ui().backend().lastScreenshotError().empty()) {
        std::fprintf(stderr, "brinewick: screenshot failed: %s\n", app.ui().backend().lastScreenshotError().c_str());
        return 1;
    }
    return 0;
}
