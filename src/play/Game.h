#pragma once
// The play scene's controller ("Game"): asks the server for the user's state, drains one
// game message per physics step, watches the link (6-9 s without a server ping means it is
// lost) and reconnects, handles focus changes and the pending free-charge ad reward, draws
// the background by day or night with a cross-fade and a bubble curtain, shows the three
// counters, and leads back to the lobby. Other play-scene objects reach it through
// Game::instance, which is null while no play scene runs. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class Animator;
class Label;
class Sprite;
class Routine;
}  // namespace engine
class PlaySceneLink;

class Game : public engine::Cloneable<Game> {
public:
    static Game* instance;
    static bool noReConnect;

    static constexpr float kPingPeriod = 3.f;
    static constexpr float kReconnectWait = 2.f;
    static constexpr int kReconnectTries = 3;
    static constexpr float kCurtainSeconds = 1.5f;
    static constexpr float kFadeInterval = 0.2f;
    static constexpr float kFadeStep = 0.05f;

    // Background pictures (resource paths) of scenes 1..3 by day and by night.
    std::string day1Img, day2Img, day3Img;
    std::string dayNg1Img, dayNg2Img, dayNg3Img;
    engine::Sprite* dayBg1 = nullptr;  // visible background; children Day1..3Bubble and BGAlpha
    engine::Sprite* dayBg2 = nullptr;  // cross-fade overlay, normally transparent
    engine::GameObject* sunshineObj = nullptr;
    engine::GameObject* bubbleObj = nullptr;
    engine::GameObject* inGameTips = nullptr;
    std::vector<engine::Sprite*> day1BubbleSpr, day2BubbleSpr, day3BubbleSpr;
    engine::GameObject* weelParentTrans = nullptr;
    engine::Animator* bgShakeAni = nullptr;
    engine::Label* spinText = nullptr;
    engine::Label* medalText = nullptr;
    engine::Label* giftText = nullptr;
    engine::Label* exitBtnText = nullptr;
    engine::Label* coinAutoBtnText = nullptr;
    engine::Label* coinAutoCheckBtnText = nullptr;
    engine::Label* WheelAutoBtnText = nullptr;
    engine::Label* WheelAutoCheckBtnText = nullptr;

    int yNowType = 6;
    float m_DoubleClickSecond = 0.25f;
    bool m_IsOneClick = false;
    double m_Timer = 0;

    Game();
    Game(const Game& other);
    ~Game() override;

    // ---- called by the game-server answers and the other play-scene objects ----
    void setScreenView();
    void checkScreenDaynNight(int bg, int day);
    void checkInGameInfo();
    void inGameTipHide();
    void setSpinText(const std::string& text);
    void setMedalText(const std::string& text);
    void setGiftText(const std::string& text);

    // ---- buttons ----
    void clickCoinAutoPlay();
    void clickWheelAutoPlay();
    void clickQuitGame();
    void gotoLobby();

    // ---- link ----
    void reconnect();
    bool isReconnecting() const { return reconnecting_; }

    // ---- input ----
    // A press on the play field: the double-tap shortcut to the preview creatures.
    void onPointerPress();
    // The back key (on release).
    void onBackKey();

    // ---- look ----
    void bubbleSetBg(int idx);
    void changeNightDayBubble();
    void bubbleHide();
    bool isCrossFading() const;
    // The side menu panel's toggle (the lobby's menu form, when the scene carries one).
    void toggleSideMenu();

    // "MessageBox" with `text`; two buttons when `cancel` is not empty. OK runs onOk.
    static void showMessageBox(const std::string& text, const std::string& ok, const std::string& cancel,
                               std::function<void()> onOk);

    PlaySceneLink& link() { return *link_; }

    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onApplicationFocus(bool focused) override;
    void onApplicationQuit() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;

private:
    void linkWatch();
    void postFreeAdCharge();
    void crossFadeStep();
    const std::string& picture(int bg, bool day) const;
    engine::Routine reconnectRoutine();

    std::unique_ptr<PlaySceneLink> link_;
    bool reconnecting_ = false;
    float fadeAlpha_ = 0;
    static constexpr unsigned long long kNoPresses = ~0ull;
    unsigned long long presses_ = kNoPresses;  // the input's press count last frame  // overlay alpha kept exact (the sprite stores it in a byte)
};
