/*
 * Runs the play scene from two clocks: fixedUpdate pulls game messages while the socket is
 * connected, and update watches the link and turns pointer presses into double taps. When the link
 * is lost, reconnect starts a coroutine that either restores the session or sets noReConnect,
 * after which update, presses and the back key do nothing. Ping counters, day or night and the
 * current background live in Global, so they are shared with code outside this class. start must
 * register the listener before it asks for the user data. Background changes go through a timed
 * cross-fade that ends by copying the overlay onto the visible sprite.
 */
#include "play/Game.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "core/Log.h"
#include "core/UserMenuData.h"
#include "engine/anim/Animator.h"
#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/time/Routine.h"
#include "engine/ui/Input.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/MessageBox.h"
#include "lobby/NetworkPopup.h"
#include "lobby/PopupManager.h"
#include "lobby/SoundManager.h"
#include "net/GameRecv.h"
#include "net/GameSend.h"
#include "net/SocketGameClient.h"
#include "play/CycleReplay.h"
#include "play/RealityCheck.h"
#include "play/DropperManager.h"
#include "play/PlaySceneLink.h"
#include "web/WebManager.h"

Game* Game::instance = nullptr;
bool Game::noReConnect = false;

namespace {

// Label fields may be unset in a template, so a null label is skipped and the callers need no
// check of their own.
void setLabel(engine::Label* label, const std::string& text) {
    if (label) label->text = text;
}

void playGameSound(int channel, const char* name) {
    if (auto* sound = SoundManager::existing()) sound->Play(channel, name, false);
}

bool isDay() { return Global::daynightType == Global::DAY_NIGHT::DN_DAY; }

}  // namespace

Game::Game() : link_(std::make_unique<PlaySceneLink>(*this)) {}

// The copied scene pointers still refer to the source's objects until remap runs. The link is
// built anew because it is bound to one Game, and the run state (reconnecting_, fadeAlpha_,
// presses_, the tap timer) is left at its defaults, so a clone starts idle.
Game::Game(const Game& o)
    : Cloneable(o),
      day1Img(o.day1Img), day2Img(o.day2Img), day3Img(o.day3Img),
      dayNg1Img(o.dayNg1Img), dayNg2Img(o.dayNg2Img), dayNg3Img(o.dayNg3Img),
      dayBg1(o.dayBg1), dayBg2(o.dayBg2), sunshineObj(o.sunshineObj), bubbleObj(o.bubbleObj),
      inGameTips(o.inGameTips), day1BubbleSpr(o.day1BubbleSpr), day2BubbleSpr(o.day2BubbleSpr),
      day3BubbleSpr(o.day3BubbleSpr), weelParentTrans(o.weelParentTrans), bgShakeAni(o.bgShakeAni),
      spinText(o.spinText), medalText(o.medalText), giftText(o.giftText), exitBtnText(o.exitBtnText),
      coinAutoBtnText(o.coinAutoBtnText), coinAutoCheckBtnText(o.coinAutoCheckBtnText),
      WheelAutoBtnText(o.WheelAutoBtnText), WheelAutoCheckBtnText(o.WheelAutoCheckBtnText),
      yNowType(o.yNowType), m_DoubleClickSecond(o.m_DoubleClickSecond),
      link_(std::make_unique<PlaySceneLink>(*this)) {}

// Both statics are cleared only when they still refer to this object. If another Game has already
// registered itself, destroying this one must not unhook it. A Game that was never started, such
// as a template, passes through without effect.
Game::~Game() {
    if (GameRecv::listener() == link_.get()) GameRecv::setListener(nullptr);
    if (instance == this) instance = nullptr;
}

void Game::remap(const engine::CloneMap& map) {
    map.fix(dayBg1);
    map.fix(dayBg2);
    sunshineObj = map.map(sunshineObj);
    bubbleObj = map.map(bubbleObj);
    inGameTips = map.map(inGameTips);
    weelParentTrans = map.map(weelParentTrans);
    for (auto* list : {&day1BubbleSpr, &day2BubbleSpr, &day3BubbleSpr})
        for (auto*& s : *list) map.fix(s);
    map.fix(bgShakeAni);
    // The list holds the addresses of the label fields, so fix rewrites the fields themselves and
    // not copies of the pointers. A new label field has to be added here as well as in the copy
    // constructor, or a clone loses it or keeps pointing at the source's label.
    for (auto** l : {&spinText, &medalText, &giftText, &exitBtnText, &coinAutoBtnText, &coinAutoCheckBtnText,
                     &WheelAutoBtnText, &WheelAutoCheckBtnText})
        map.fix(*l);
}

// ---------------------------------------------------------------- lifecycle

void Game::awake() {
    registerHandler("clickQuitGame", [this] { clickQuitGame(); });
    registerHandler("clickCoinAutoPlay", [this] { clickCoinAutoPlay(); });
    registerHandler("clickWheelAutoPlay", [this] { clickWheelAutoPlay(); });
    // The stored flag is what checkInGameInfo reads, so closing the panel by this button keeps it
    // hidden on later visits. inGameTipHide alone hides it for now and stores nothing.
    registerHandler("closeInGameTips", [this] {
        PopupManager::playButtonSound();
        if (auto* platform = engine::Platform::of(engine())) platform->settings().setInt("INGAMETIPS", 1);
        inGameTipHide();
    });
    if (auto* platform = engine::Platform::of(engine())) platform->keepScreenAwake(true);
    if (bubbleObj) bubbleObj->setActive(false);
    // Added only when absent, so a template that already carries these components does not end up
    // with two of each.
    if (!gameObject().getComponent<RealityCheck>()) gameObject().addComponent<RealityCheck>();
    if (!gameObject().getComponent<CycleReplay>()) gameObject().addComponent<CycleReplay>();
    Global::pingGameTime = kPingPeriod;
    if (Global::hitAction && weelParentTrans) {
        engine::GameObject& hit = engine::GameObject::instantiate(*Global::hitAction, *weelParentTrans);
        hit.transform().setLocalScale(1.f);
        hit.transform().setLocalPosition(316.f, 214.f, 0.f);
        hit.setActive(true);
    }
}

void Game::start() {
    // instance and the listener are set before sendGetUserData at the end, so that the answer
    // finds a receiver. The counters show the values already held in UserMenuData until then.
    instance = this;
    GameRecv::setListener(link_.get());
    setSpinText(Global::formatN0(UserMenuData::spinCount));
    setMedalText(Global::formatN0(UserMenuData::CCoin));
    setGiftText(Global::formatN0(UserMenuData::GCoin));
    setLabel(exitBtnText, Global::localize("EXIT_LOBBY"));
    setLabel(coinAutoBtnText, Global::localize("COIN_AUTO"));
    setLabel(coinAutoCheckBtnText, Global::localize("COIN_AUTO"));
    setLabel(WheelAutoBtnText, Global::localize("WHEEL_AUTO"));
    setLabel(WheelAutoCheckBtnText, Global::localize("WHEEL_AUTO"));
    // The flag is static and outlives the scene. Without this reset, a scene entered after a
    // failed reconnection would ignore updates, presses and the back key.
    noReConnect = false;
    // The handler goes through instance instead of capturing this, so it holds no pointer to a
    // Game that may be gone.
    if (auto* input = engine::Input::current()) input->setBackHandler([] {
            if (instance) instance->onBackKey();
        });
    GameSend::sendGetUserData();
}

void Game::onDestroy() {
    if (auto* popups = PopupManager::instance()) popups->hidePopup("WUPPopup");
    Global::g_gameScoketManager.disConnect();
    // Replaces the handler set in start, so that outside the play scene the back key closes popups
    // again.
    if (auto* input = engine::Input::current()) input->setBackHandler([] {
            if (auto* popups = PopupManager::instance()) popups->escClosePopup();
        });
    if (GameRecv::listener() == link_.get()) GameRecv::setListener(nullptr);
    if (instance == this) instance = nullptr;
}

void Game::onApplicationQuit() { Global::g_gameScoketManager.disConnect(); }

void Game::fixedUpdate() {
    if (Global::g_gameScoketManager.isConnected()) GameRecv::getRecvData();
}

void Game::update() {
    if (noReConnect) return;
    linkWatch();
    if (m_IsOneClick && engine().time().time() - m_Timer > m_DoubleClickSecond) m_IsOneClick = false;
    // Every press of the pointer counts towards the double tap, wherever it lands.
    if (const engine::Input* input = engine::Input::current()) {
        // The input gives a running total, so the difference to the last frame is the number of
        // new presses. With 7 last frame and 9 now, onPointerPress runs twice, and two quick taps
        // within one frame still count as a double tap. The first frame only records the total,
        // which leaves out presses made before the scene ran.
        const unsigned long long presses = input->pressCount();
        if (presses_ != kNoPresses && presses > presses_)
            for (unsigned long long i = presses_; i < presses; ++i) onPointerPress();
        presses_ = presses;
    }
}

// Counts down periods of kPingPeriod. Starting from a count of 0 with nothing resetting it, the
// count becomes 1 after 3 s, 2 after 6 s and 3 after 9 s, and that last step reports the link as
// expired. Above 2 the countdown rests, so expiry is reported once until the count is reset. A
// negative socket or a running reconnection suspends the watch.
void Game::linkWatch() {
    SocketGameClient& socket = Global::g_gameScoketManager;
    if (socket.getSocket() < 0 || reconnecting_) return;
    bool expired = false;
    if (Global::pingGameCount <= 2) {
        float left = Global::pingGameTime;
        left -= engine().time().smoothDeltaTime();
        Global::pingGameTime = left;
        if (left <= 0) {
            Global::pingGameTime = kPingPeriod;
            Global::pingGameCount = Global::pingGameCount + 1;
            expired = Global::pingGameCount > 2;
        }
    }
    if (!socket.isConnected() || expired) reconnect();
}

// ---------------------------------------------------------------- link

void Game::reconnect() {
    Global::g_gameScoketManager.disConnect();
    if (Global::sameUser_Out || reconnecting_) return;
    if (auto* popups = PopupManager::instance())
        if (engine::GameObject* box = popups->showPopup("NetworkPopup"))
            if (auto* net = box->getComponent<NetworkPopup>()) net->setMssText(Global::localize("RECONNECT_SERVER"));
    reconnecting_ = true;
    startRoutine("reconnect", reconnectRoutine());
}

// Waits kReconnectWait once, then makes up to three attempts, one frame apart. Success resets the
// ping state, the sounds and the link's state and closes the popups. Running out of attempts, or
// finding sameUser_Out set, falls through to the message box that quits the application.
engine::Routine Game::reconnectRoutine() {
    co_await engine::WaitSeconds(kReconnectWait);
    for (int attempt = 0; attempt < kReconnectTries; ++attempt) {
        if (attempt > 0) co_await engine::NextFrame();
        if (Global::sameUser_Out) break;
        if (!Global::g_gameScoketManager.connectServer()) continue;
        GameSend::sendGetUserData();
        if (auto* sound = SoundManager::existing()) {
            // The finish handlers are cleared before the sounds stop, so stopping them cannot
            // trigger steps of the play that was interrupted.
            for (auto& handler : sound->OnSoundFinish) handler = nullptr;
            sound->AllStop();
        }
        // Without this reset the old count, which may already be above 2, would leave the
        // countdown in linkWatch resting and a later silent loss unnoticed.
        Global::pingGameTime = kPingPeriod;
        Global::pingGameCount = 0;
        SocketGameClient::sendWaitTime = false;
        link_->resetAfterReconnect();
        if (auto* popups = PopupManager::instance()) popups->hideAllPopup();
        reconnecting_ = false;
        co_return;
    }
    if (auto* popups = PopupManager::instance()) popups->hidePopup("NetworkPopup");
    showMessageBox(Global::localize("SERVER_DISCONNECT"), Global::localize("OK"), "", [] { Global::quitApplication(); });
    // Set before reconnecting_ is cleared; from here update returns at once, so linkWatch cannot
    // start another round of attempts behind the message box.
    noReConnect = true;
    reconnecting_ = false;
}

// ---------------------------------------------------------------- focus and the ad reward

void Game::onApplicationFocus(bool focused) {
    if (!focused && !Global::sameUser_Out) return;
    Global::pingGameTime = 0.f;
    Global::pingGameCount = 2;
    if (!focused) return;
    if (Global::adType == Global::AD_VIEW_TYPE::AD_FREE_CHARGE) postFreeAdCharge();
    // Cleared on each return to focus, so one viewed ad asks for its reward once.
    Global::adType = Global::AD_VIEW_TYPE::AD_NORMAL;
}

void Game::postFreeAdCharge() {
    nlohmann::json table = {{"uniqid", std::to_string(UserMenuData::uniqId)},
                            {"checkcnt", std::to_string(UserMenuData::adsCount)},
                            {"loginkey", Global::gLoginKey}};
    // Captures nothing and looks up instance when the answer comes, so the stored balance is
    // updated even if no Game exists to show it. An empty code leaves everything as it is, popup
    // included; any other code closes the popup.
    auto handler = [](const std::string& code, const nlohmann::json& answer) {
        if (code.empty()) return;
        if (code == "S0") {
            // Numbers come as text or as JSON numbers; an unreadable one keeps the old value.
            if (auto n = AnswerValues::int32Of(answer, "adscnt")) UserMenuData::adsCount = *n;
            if (auto n = AnswerValues::int64Of(answer, "medal")) UserMenuData::CCoin = *n;
            if (instance) {
                instance->setMedalText(Global::formatN0(UserMenuData::CCoin));
                instance->link().addLeaderBoard(UserMenuData::CCoin, true);
            }
            Global::alramMessage(Global::localize("FREECREDIT"));
        } else if (code == "ES") {
            showMessageBox(Global::localize("SAME_USER"), Global::localize("OK"), "", [] { Global::quitApplication(); });
        }
        if (auto* popups = PopupManager::instance()) popups->hidePopup("FreeChargePopup");
    };
    // The answer is handled here, "ES" included, so the free-charge popup closes on it too.
    startRoutine(WebManager::call(WebManager::WEB_API_FREEADSCHARGE, std::move(table),
                                  [handler](const std::string& code, const nlohmann::json& answer) {
                                      try {
                                          handler(code, answer);
                                      } catch (const std::exception& e) {
                                          Log::warn("free-charge answer ignored: ", e.what());
                                      }
                                  },
                                  WebManager::IGNORE_SAME_USER));
}

// ---------------------------------------------------------------- background

const std::string& Game::picture(int bg, bool day) const {
    static const std::string none;
    switch (bg) {
        case 1: return day ? day1Img : dayNg1Img;
        case 2: return day ? day2Img : dayNg2Img;
        case 3: return day ? day3Img : dayNg3Img;
        default: return none;
    }
}

// Shows the background held in Global at once, without fade or curtain, whereas
// checkScreenDaynNight handles changes while the scene is showing. Backgrounds count from 1 but
// bubbleSetBg from 0, so background 2 passes 1 and turns on "Day2Bubble".
void Game::setScreenView() {
    const int bg = static_cast<int>(Global::bggroundType);
    if (bg >= 1 && bg <= 3) {
        if (dayBg1) dayBg1->image = picture(bg, isDay());
        if (sunshineObj) sunshineObj->setActive(isDay());
        bubbleSetBg(bg - 1);
    }
    link_->changeFishColor();
    changeNightDayBubble();
}

// A new day value is stored first, because isDay and changeNightDayBubble read it from Global. A
// new background goes to the overlay and fades in; a mere day change swaps the visible picture
// directly while the bubble curtain is up. From background 1 by day, a call with 2 and night puts
// dayNg2Img on the overlay and raises the curtain too.
void Game::checkScreenDaynNight(int bg, int day) {
    bool dayChanged = false;
    if (day != static_cast<int>(Global::daynightType)) {
        Global::daynightType = static_cast<Global::DAY_NIGHT>(day);
        if (bubbleObj) bubbleObj->setActive(true);
        playGameSound(0, "Bubble");
        // Restarts the wait, so a second change during the curtain gives it the full
        // kCurtainSeconds again.
        cancelInvoke("bubbleHide");
        invoke("bubbleHide", kCurtainSeconds, [this] { bubbleHide(); });
        link_->changeFishColor();
        changeNightDayBubble();
        dayChanged = true;
    }
    const int current = static_cast<int>(Global::bggroundType);
    if (bg >= 1 && bg <= 3) {
        const std::string& pic = picture(bg, isDay());
        if (bg != current) {
            if (dayBg2) dayBg2->image = pic;
            bubbleSetBg(bg - 1);
        } else if (dayChanged && dayBg1) {
            dayBg1->image = pic;
        }
        if (sunshineObj) sunshineObj->setActive(isDay());
    }
    if (bg != current) {
        cancelInvoke("crossFade");
        // Starts from the overlay's present alpha, so a change during a running fade goes on from
        // there instead of jumping back to transparent.
        fadeAlpha_ = dayBg2 ? dayBg2->alpha() : 0.f;
        invokeRepeating("crossFade", kFadeInterval, kFadeInterval, [this] { crossFadeStep(); });
        Global::bggroundType = static_cast<Global::BACK_GROUND>(bg);
    }
}

void Game::crossFadeStep() {
    if (!dayBg2 || !dayBg1) {
        cancelInvoke("crossFade");
        return;
    }
    fadeAlpha_ += kFadeStep;
    // Twenty steps of 0.05 at 0.2 s each make a full fade of about 4 s. The small tolerance is
    // there because 0.05 has no exact float form and the sum may end just under 1, which would
    // cost one more step.
    if (fadeAlpha_ >= 1.f - 1e-4f) {
        // The picture is copied down before the overlay turns transparent, so the old background
        // does not show through. Leaving the overlay at 0 also readies it for the next fade.
        dayBg1->image = dayBg2->image;
        dayBg2->setAlpha(0.f);
        dayBg1->setAlpha(1.f);
        cancelInvoke("crossFade");
        return;
    }
    dayBg2->setAlpha(fadeAlpha_);
}

bool Game::isCrossFading() const { return isInvoking("crossFade"); }

void Game::bubbleHide() {
    if (bubbleObj) bubbleObj->setActive(false);
}

void Game::bubbleSetBg(int idx) {
    if (!dayBg1) return;
    engine::GameObject& bg = dayBg1->gameObject();
    for (const auto& child : bg.children())
        if (child->name() != "BGAlpha") child->setActive(false);
    if (engine::GameObject* group = bg.findChild("Day" + std::to_string(idx + 1) + "Bubble")) group->setActive(true);
}

void Game::changeNightDayBubble() {
    const bool night = Global::daynightType == Global::DAY_NIGHT::DN_NIGHT;
    const engine::Color tint = night ? engine::Color{68, 68, 148, 255} : engine::Color{255, 255, 255, 255};
    for (auto* list : {&day1BubbleSpr, &day2BubbleSpr, &day3BubbleSpr})
        for (auto* s : *list)
            if (s) s->color = tint;
}

// ---------------------------------------------------------------- tips and labels

void Game::checkInGameInfo() {
    if (!inGameTips) return;
    int seen = 0;
    if (auto* platform = engine::Platform::of(engine())) seen = platform->settings().getInt("INGAMETIPS", 0);
    inGameTips->setActive(seen == 0);
    // The panel's texts in the player's language.
    for (auto [path, key] : {std::pair{"Text", "INGAME_TIP"}, std::pair{"Close/Text", "OK"}})
        if (engine::GameObject* o = inGameTips->find(path))
            if (auto* label = o->getComponent<engine::Label>()) label->text = Global::localize(key);
}

void Game::inGameTipHide() {
    if (inGameTips) inGameTips->setActive(false);
}

void Game::setSpinText(const std::string& text) { setLabel(spinText, text); }
void Game::setMedalText(const std::string& text) { setLabel(medalText, text); }
void Game::setGiftText(const std::string& text) { setLabel(giftText, text); }

// ---------------------------------------------------------------- buttons and input

void Game::clickCoinAutoPlay() {
    DropperManager* dropper = DropperManager::instance;
    if (!dropper) return;
    if (dropper->autoPlay) dropper->stopAutoPlay();
    else dropper->startAutoPlay();
}

void Game::clickWheelAutoPlay() { link_->clickWheelAutoPlay(); }

void Game::clickQuitGame() {
    PopupManager::playButtonSound();
    showMessageBox(Global::localize("GOTO_LOBBY"), Global::localize("OK"), Global::localize("CANCEL"), [] {
        if (instance) instance->gotoLobby();
    });
}

void Game::gotoLobby() {
    if (auto* popups = PopupManager::instance()) popups->hideAllPopup();
    // Tweens belong to the engine and not to the scene, so they are ended before the objects they
    // move go away with it.
    engine().tweens().killAll();
    engine().scenes().loadScene("Menu");
}

// The first press arms the timer, and a second within m_DoubleClickSecond (0.25 by default) fires
// and disarms it, so a third press begins a new pair. A press at 0.4 s after the first counts as a
// new first press.
void Game::onPointerPress() {
    if (noReConnect) return;
    const double now = engine().time().time();
    if (m_IsOneClick && now - m_Timer > m_DoubleClickSecond) m_IsOneClick = false;
    if (!m_IsOneClick) {
        m_Timer = now;
        m_IsOneClick = true;
        return;
    }
    m_IsOneClick = false;
    link_->startYesi(yNowType);
    // Steps through 6 to 12 and then returns to 6; the value is passed on before it advances, so
    // the first double tap uses 6.
    yNowType = yNowType >= 12 ? 6 : yNowType + 1;
}

void Game::onBackKey() {
    if (noReConnect) return;
    auto* popups = PopupManager::instance();
    // While the reconnect notice is up, the back key leaves for the lobby without asking;
    // otherwise it opens the confirmation.
    if (popups && popups->getPopup("NetworkPopup")) {
        popups->hidePopup("NetworkPopup");
        gotoLobby();
        return;
    }
    clickQuitGame();
}

void Game::toggleSideMenu() {
    // The side menu belongs to the lobby's menu form; the play scene toggles it by message
    // so it works whether or not the scene carries one.
    if (engine::GameObject* menu = engine().scenes().findDeep("MenuForm")) menu->sendMessage("clickOpenMenu");
}

void Game::showMessageBox(const std::string& text, const std::string& ok, const std::string& cancel,
                          std::function<void()> onOk) {
    auto* popups = PopupManager::instance();
    engine::GameObject* go = popups ? popups->showPopup("MessageBox") : nullptr;
    auto* box = go ? go->getComponent<MessageBox>() : nullptr;
    // Without a box the text only goes to the log and onOk is dropped, so callers must not rely on
    // it being run.
    if (!box) {
        Log::warn("message box unavailable: ", text);
        return;
    }
    box->initMessageBox(text, ok, cancel);
    if (onOk) box->onOk += std::move(onOk);
}
