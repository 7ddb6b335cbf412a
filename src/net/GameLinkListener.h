#pragma once
// What the game-server answers ask of the play scene. The play scene implements it and
// registers itself with GameRecv::setListener while it runs; every call is made on the
// main thread from GameRecv::getRecvData or a GameSend builder. GameRecv has already
// updated Global / UserMenuData before each call.

#include <cstdint>
#include <functional>
#include <string>

struct WheelResult;

class GameLinkListener {
public:
    virtual ~GameLinkListener() = default;

    // Game.instance is present (the play scene's objects exist).
    virtual bool gameSceneExists() const = 0;

    // Game.spinText / medalText / giftText; the text is already "{0:N0}" formatted.
    virtual void setSpinText(const std::string& text) = 0;
    virtual void setMedalText(const std::string& text) = 0;
    virtual void setGiftText(const std::string& text) = 0;

    virtual void setScreenView() = 0;                          // Game.setScreenView
    virtual void checkInGameInfo() = 0;                        // Game.checkInGameInfo
    virtual void checkScreenDaynNight(int bg, int day) = 0;    // Game.checkScreenDaynNight
    virtual void inGameTipHide() = 0;                          // Game.inGameTipHide
    virtual void hideLoadingPopup() = 0;                       // hide "LoadingPopup"

    virtual void coinDropStart(int beltType, std::int64_t beltMoney) = 0;  // DropperManager
    virtual void addLeaderBoard(std::int64_t value, bool medals) = 0;      // GooglePlayManager.OnAddLeaderBoard

    virtual WheelResult& wheelResult() = 0;                    // WheelPnnel.wheelResult
    virtual void wheelStart() = 0;                             // WheelPnnel.wheelStart
    virtual void startGiftAni(std::int64_t gift) = 0;          // WheelPnnel.startGiftAni

    virtual bool isWUPPopupActive() const = 0;                 // "WUPPopup" exists and is active
    virtual void resultWUP(int cardIdx, int result) = 0;       // WUPPopup.resultWUP
    virtual void takeRunCorutine(std::int64_t gift) = 0;       // WUPPopup.takeRunCorutine

    virtual void richResultAni(int cardType, int cardNum) = 0; // RichForm.richResultAni
    virtual void startYesi(int kind) = 0;                      // YesiManager.startYesi

    // Show "ServerNotice", queue (kind, text) with setServerNotice and make it visible.
    virtual void showServerNotice(int kind, const std::string& text) = 0;
    // "MessageBox" with one button labelled okText; pressing it runs onOk.
    virtual void showMessageBox(const std::string& text, const std::string& okText,
                                std::function<void()> onOk) = 0;
};
