#pragma once
// The play scene's side of the game link: GameRecv calls it for every answer and it
// forwards to the play-scene objects (Game, DropperManager, the wheel, the gamble popup,
// the rich bonus, the creatures) and the popups. Also the one place the controller reaches
// the other play-scene parts through. Set as GameRecv's listener while the scene runs.
#include <cstdint>
#include <memory>

#include "core/WheelResult.h"
#include "net/GameLinkListener.h"

class Game;

class PlaySceneLink : public GameLinkListener {
public:
    explicit PlaySceneLink(Game& game) : game_(game) {}

    bool gameSceneExists() const override;
    void setSpinText(const std::string& text) override;
    void setMedalText(const std::string& text) override;
    void setGiftText(const std::string& text) override;
    void setScreenView() override;
    void checkInGameInfo() override;
    void checkScreenDaynNight(int bg, int day) override;
    void inGameTipHide() override;
    void hideLoadingPopup() override;
    void coinDropStart(int beltType, std::int64_t beltMoney) override;
    void addLeaderBoard(std::int64_t value, bool medals) override;
    WheelResult& wheelResult() override;
    void wheelStart() override;
    void startGiftAni(std::int64_t gift) override;
    bool isWUPPopupActive() const override;
    void resultWUP(int cardIdx, int result) override;
    void takeRunCorutine(std::int64_t gift) override;
    void richResultAni(int cardType, int cardNum) override;
    void startYesi(int kind) override;
    void showServerNotice(int kind, const std::string& text) override;
    void showMessageBox(const std::string& text, const std::string& okText, std::function<void()> onOk) override;

    // ---- what the controller asks of the other play-scene parts ----
    // After a reconnect: scores cleared, no spin in flight, bomb and submarine hidden, rich
    // bonus closed.
    void resetAfterReconnect();
    void changeFishColor();
    void clickWheelAutoPlay();
    void hideWUPPopup();

private:
    void observeBalances(std::int64_t gcoin);
    Game& game_;
    WheelResult fallbackResult_;  // used while the scene has no wheel panel
};
