/*
 * Passes the game link's calls on to whichever play-scene objects exist at that moment, found
 * through their static instance pointers or the popup manager. An absent target usually means the
 * call has no visible effect, but the wheel result falls back to a member of this object, and a
 * gift total is then stored and shown directly. Calls that change balances feed the reality
 * check's totals first, so the session figures stay complete even when nothing is there to present
 * them.
 */
#include "play/PlaySceneLink.h"

#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/Log.h"
#include "core/UserMenuData.h"
#include "engine/scene/GameObject.h"
#include "lobby/PopupManager.h"
#include "lobby/ServerNotice.h"
#include "play/DropperManager.h"
#include "play/Game.h"
#include "play/RealityCheck.h"

// The wheel, gamble, bonus, event and creature parts are separate play-scene objects; each
// block below is compiled in when its part is part of the build.
#if __has_include("play/WheelPnnel.h") && __has_include("play/WheelPnnel.cpp")
#define BW_HAS_WHEEL 1
#include "play/WheelPnnel.h"
#endif
#if __has_include("play/WUPPopup.h") && __has_include("play/WUPPopup.cpp")
// The source file is probed along with the header: a header alone would compile, but its calls
// would stay unresolved at link time.
#define BW_HAS_WUP 1
#include "play/WUPPopup.h"
#endif
#if __has_include("play/RichForm.h") && __has_include("play/RichForm.cpp")
#define BW_HAS_RICH 1
#include "play/RichForm.h"
#endif
#if __has_include("play/EventManager.h") && __has_include("play/EventManager.cpp")
#define BW_HAS_EVENTS 1
#include "play/EventManager.h"
#endif
#if __has_include("play/YesiManager.h") && __has_include("play/YesiManager.cpp")
#define BW_HAS_YESI 1
#include "play/YesiManager.h"
#endif
#if __has_include("play/FishManager.h") && __has_include("play/FishManager.cpp")
#define BW_HAS_FISH 1
#include "play/FishManager.h"
#endif

namespace {

// Null without a popup manager, so callers test the result, and they look up the WUPPopup
// component separately before using it.
engine::GameObject* wupPopup() {
    auto* popups = PopupManager::instance();
    return popups ? popups->getPopup("WUPPopup") : nullptr;
}

}  // namespace

// Asks the static instance because game_ is a reference and cannot tell whether the scene is still
// there.
bool PlaySceneLink::gameSceneExists() const { return Game::instance != nullptr; }

void PlaySceneLink::setSpinText(const std::string& text) { game_.setSpinText(text); }
void PlaySceneLink::setMedalText(const std::string& text) {
    // Takes the number from the user data, not from the text, so a new balance must be stored
    // there before this call for the totals to see it.
    observeBalances(UserMenuData::GCoin);
    game_.setMedalText(text);
}
void PlaySceneLink::setGiftText(const std::string& text) {
    observeBalances(UserMenuData::GCoin);
    game_.setGiftText(text);
}

// Every balance an answer reports goes into the session's totals (the reality check's).
void PlaySceneLink::observeBalances(std::int64_t gcoin) {
    // Only the medal balance is a parameter: startGiftAni and takeRunCorutine report a total that
    // may not be in the user data yet.
    if (RealityCheck::instance) RealityCheck::instance->totals.observe(UserMenuData::CCoin, gcoin);
}
void PlaySceneLink::setScreenView() { game_.setScreenView(); }
void PlaySceneLink::checkInGameInfo() { game_.checkInGameInfo(); }
void PlaySceneLink::checkScreenDaynNight(int bg, int day) { game_.checkScreenDaynNight(bg, day); }
void PlaySceneLink::inGameTipHide() { game_.inGameTipHide(); }

void PlaySceneLink::hideLoadingPopup() {
    if (auto* popups = PopupManager::instance()) popups->hidePopup("LoadingPopup");
}

void PlaySceneLink::coinDropStart(int beltType, std::int64_t beltMoney) {
    observeBalances(UserMenuData::GCoin);  // the drop's answer carries the medals after the stake
    if (DropperManager::instance) DropperManager::instance->coinDropStart(beltType, beltMoney);
}

void PlaySceneLink::addLeaderBoard(std::int64_t score, bool medals) {
    GooglePlayManager::addLeaderBoard(score, medals);  // nothing without a games service
}

// Fetch the reference anew for each use. What is written to the fallback is not carried over to a
// wheel panel that appears later.
WheelResult& PlaySceneLink::wheelResult() {
#ifdef BW_HAS_WHEEL
    if (WheelPnnel::instance) return WheelPnnel::instance->wheelResult;
#endif
    return fallbackResult_;
}

void PlaySceneLink::wheelStart() {
#ifdef BW_HAS_WHEEL
    if (WheelPnnel::instance) WheelPnnel::instance->wheelStart();
#endif
}

void PlaySceneLink::startGiftAni(std::int64_t gift) {
    observeBalances(gift);  // the take's total; the counter shows it when the coins land
#ifdef BW_HAS_WHEEL
    if (WheelPnnel::instance) {
        WheelPnnel::instance->startGiftAni(gift);
        // Leaving here keeps this method from storing or showing the total ahead of the flying
        // coins.
        return;
    }
#endif
    // No wheel to fly the coins: the total is still the server's.
    UserMenuData::GCoin = gift;
    // Goes straight to game_, since this class's own setGiftText would observe the same balance a
    // second time.
    game_.setGiftText(Global::formatN0(gift));
}

bool PlaySceneLink::isWUPPopupActive() const {
    engine::GameObject* popup = wupPopup();
    // A popup that is itself active but sits under an inactive parent counts as closed.
    return popup && popup->activeInHierarchy();
}

void PlaySceneLink::resultWUP(int cardIdx, int result) {
#ifdef BW_HAS_WUP
    if (engine::GameObject* popup = wupPopup())
        if (auto* wup = popup->getComponent<WUPPopup>()) wup->resultWUP(cardIdx, result);
#else
    (void)cardIdx;
    (void)result;
#endif
}

void PlaySceneLink::takeRunCorutine(std::int64_t gift) {
    // Counted before the popup lookup, so the take reaches the totals even when no popup can show
    // it.
    observeBalances(gift);
#ifdef BW_HAS_WUP
    if (engine::GameObject* popup = wupPopup())
        if (auto* wup = popup->getComponent<WUPPopup>()) wup->takeRunCorutine(gift);
#else
    (void)gift;
#endif
}

void PlaySceneLink::richResultAni(int cardType, int cardNum) {
#ifdef BW_HAS_RICH
    // Both values are narrowed to a byte, so they must lie in 0..255: 258 would arrive as 2.
    if (RichForm::instance)
        RichForm::instance->richResultAni(static_cast<std::uint8_t>(cardType), static_cast<std::uint8_t>(cardNum));
#else
    (void)cardType;
    (void)cardNum;
#endif
}

void PlaySceneLink::startYesi(int kind) {
#ifdef BW_HAS_YESI
    if (YesiManager::instance) YesiManager::instance->startYesi(kind);
#else
    // Logged only in builds without the creature part. With the part built in but no manager
    // alive, the call is silent.
    Log::debug("preview creature ", kind, " (no creature manager in this scene)");
#endif
}

void PlaySceneLink::showServerNotice(int kind, const std::string& text) {
    auto* popups = PopupManager::instance();
    engine::GameObject* go = popups ? popups->showPopup("ServerNotice") : nullptr;
    if (!go) return;
    // The kind and text are set before setActive(true), so that call does not bring up the notice
    // with old content.
    if (auto* notice = go->getComponent<ServerNotice>()) notice->setServerNotice(kind, text);
    go->setActive(true);
}

void PlaySceneLink::showMessageBox(const std::string& text, const std::string& okText, std::function<void()> onOk) {
    Game::showMessageBox(text, okText, "", std::move(onOk));
}

void PlaySceneLink::resetAfterReconnect() {
#ifdef BW_HAS_WHEEL
    if (WheelPnnel::instance) {
        WheelPnnel::instance->clearScore();
        // A spin that was under way when the link dropped would otherwise stay marked as running.
        WheelPnnel::instance->nowSpinWheel = false;
    }
#endif
#ifdef BW_HAS_EVENTS
    if (EventManager::instance) {
        // The bomb object is a separate reference that may be unset even when the manager exists.
        if (EventManager::instance->boomObject) EventManager::instance->boomObject->setActive(false);
        EventManager::instance->subMarineHide();
    }
#endif
#ifdef BW_HAS_RICH
    if (RichForm::instance) RichForm::instance->abandonBonus();
#endif
    if (RealityCheck::instance) RealityCheck::instance->relinked();
}

void PlaySceneLink::changeFishColor() {
#ifdef BW_HAS_FISH
    if (FishManager::instance) FishManager::instance->changeFishColor();
#endif
}

void PlaySceneLink::clickWheelAutoPlay() {
#ifdef BW_HAS_WHEEL
    if (!WheelPnnel::instance) return;
    // The choice rests on the wheel's own flag. No copy is kept here, so the toggle stays right
    // when auto play ends by other means.
    if (WheelPnnel::instance->autoPlay) WheelPnnel::instance->stopAutoPlay();
    else WheelPnnel::instance->startAutoPlay();
#endif
}

void PlaySceneLink::hideWUPPopup() {
    if (auto* popups = PopupManager::instance()) popups->hidePopup("WUPPopup");
}
