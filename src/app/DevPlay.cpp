/*
 * Takes a run straight into a machine room or the lobby and drives the frame loop there. begin()
 * turns the command line options into a PlaySession and has to succeed first, because run() looks
 * that session up in the engine. The loop polls the session state before each frame: a failure
 * ends the run, and the first sight of the room or lobby prints a line and starts the requested
 * auto play. With a frame limit it also counts frames, stages the --show steps and asks for the
 * screenshot.
 */
#include "app/DevPlay.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "app/ClientApp.h"
#include "engine/core/Engine.h"
#include "core/UserMenuData.h"
#include "engine/render/RenderBackend.h"
#include "engine/ui/UiSystem.h"
#include "engine/scene/GameObject.h"
#include "lobby/PopupManager.h"
#include "play/DropperManager.h"
#include "play/Game.h"
#include "play/HistoryPopup.h"
#include "play/RealityCheck.h"
#include "play/PlaySession.h"
#include "play/WheelPnnel.h"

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
            std::fflush(stdout);
            announced = true;
            if (o.playAuto) {
                if (DropperManager::instance) DropperManager::instance->startAutoPlay();
                if (WheelPnnel::instance) WheelPnnel::instance->startAutoPlay();
            }
            if (o.playCreature && Game::instance) {
                // The field's double tap.
                Game::instance->onPointerPress();
                Game::instance->onPointerPress();
            }
        }
        // The wheel's auto play turns itself off when the credit runs short.
        if (inGame && o.playAuto && WheelPnnel::instance && !WheelPnnel::instance->autoPlay &&
            UserMenuData::spinCount >= WheelPnnel::spinCost(UserMenuData::coinDropType))
            WheelPnnel::instance->startAutoPlay();
        if (o.frames > 0 && inGame && !o.playShow.empty()) showBeforeEnd(o.playShow, o.frames - counted);
        if (o.frames > 0 && arrived) {
            // The request goes in ahead of the last counted frame so that this frame is the one
            // saved. With --frames 3, counted is 0, 1 and 2 for the three frames, the request
            // comes at 2, and the check below leaves the loop at 3.
            if (counted == o.frames - 1 && !o.screenshot.empty()) app.ui().backend().requestScreenshot(o.screenshot);
            if (counted++ >= o.frames) break;
        }
        // Real pace, idle while nothing moves; a counted run steps exact 1/60 s frames.
        const auto frameStart = std::chrono::steady_clock::now();
        // Measured from start to start, so the wait at the end of the previous frame is included.
        const double dt = std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;
        eng.runFrame(o.frames > 0 ? kFrame : dt);
        eng.waitForNextFrame(frameStart);
    }
    // A failed screenshot shows up only once its frame is drawn, so it is turned into the exit
    // code here.
    if (!o.screenshot.empty() && !app.ui().backend().lastScreenshotError().empty()) {
        std::fprintf(stderr, "brinewick: screenshot failed: %s\n", app.ui().backend().lastScreenshotError().c_str());
        return 1;
    }
    return 0;
}
