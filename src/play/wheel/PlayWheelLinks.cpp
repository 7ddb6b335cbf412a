/*
 * Connects the slot wheel to the rest of the play scene by passing its calls on to the Game,
 * RichForm, EventManager and GooglePlayManager singletons. Each call looks its target up afresh
 * and tests it for null, so the wheel also runs where one is absent. Calls that start a show
 * report through their result whether there was a target to start it.
 */
#include "play/wheel/PlayWheelLinks.h"

#include <utility>

#include "boot/GooglePlayManager.h"
#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "play/EventManager.h"
#include "play/Game.h"
#include "play/RichForm.h"

engine::GameObject* PlayWheelLinks::giftTextObject() {
    return Game::instance && Game::instance->giftText ? &Game::instance->giftText->gameObject() : nullptr;
}

void PlayWheelLinks::setGiftText(const std::string& text) {
    if (Game::instance) Game::instance->setGiftText(text);
}

void PlayWheelLinks::openSideMenu() {
    if (Game::instance) Game::instance->toggleSideMenu();
}

bool PlayWheelLinks::startRichAni(std::int64_t score, int richItem, int cardType, int cardNum, bool ok, bool autoPlay) {
    // False tells the caller that no bonus show was started, so none will finish either.
    if (!RichForm::instance) return false;
    // cardNum is narrowed to eight bits: 0 to 255 arrive unchanged, while 256 would arrive as 0.
    RichForm::instance->startRichAni(score, richItem, cardType, static_cast<std::uint8_t>(cardNum), ok, autoPlay);
    return true;
}

bool PlayWheelLinks::startEvent() {
    if (!EventManager::instance) return false;
    EventManager::instance->startEvent();
    return true;
}

// Without an event manager the answer is 0, which is also a valid reel index.
int PlayWheelLinks::evtspinIdx() const { return EventManager::instance ? EventManager::instance->evtspinIdx : 0; }

void PlayWheelLinks::setEvtspinIdx(int reel) {
    if (EventManager::instance) EventManager::instance->evtspinIdx = reel;
}

void PlayWheelLinks::addAchievement(const std::string& achiev, int percent) {
    using A = GooglePlayManager::ACHIEV;
    // Names must match exactly, including case. A new achievement needs an entry here, or it is
    // only logged as unknown.
    static constexpr std::pair<const char*, A> kByName[] = {
        {"ACHIEV_W_UP_WIN5", A::ACHIEV_W_UP_WIN5},       {"ACHIEV_SEVEN_4", A::ACHIEV_SEVEN_4},
        {"ACHIEV_DEA_SQUIRT_4", A::ACHIEV_DEA_SQUIRT_4}, {"ACHIEV_BLUE_TANG_4", A::ACHIEV_BLUE_TANG_4},
        {"ACHIEV_TURTLES_4", A::ACHIEV_TURTLES_4},       {"ACHIEV_BELL_4", A::ACHIEV_BELL_4},
        {"ACHIEV_DRUM_4", A::ACHIEV_DRUM_4},             {"ACHIEV_FLOWER_4", A::ACHIEV_FLOWER_4},
        {"ACHIEV_BAR1_4", A::ACHIEV_BAR1_4},             {"ACHIEV_BAR2_4", A::ACHIEV_BAR2_4},
        {"ACHIEV_BAR3_4", A::ACHIEV_BAR3_4},             {"ACHIEV_DRAGON_4", A::ACHIEV_DRAGON_4},
    };
    GooglePlayManager* games = GooglePlayManager::instance();
    if (!games) return;  // only when the games service is part of the run
    for (const auto& [name, id] : kByName)
        if (achiev == name) return games->OnAddAchievement(static_cast<int>(id), percent);
    Log::warn("wheel: unknown achievement ", achiev);
}

void PlayWheelLinks::addLeaderBoard(std::int64_t value, bool medals) {
    if (GooglePlayManager* games = GooglePlayManager::instance()) games->OnAddLeaderBoard(value, medals);
}
