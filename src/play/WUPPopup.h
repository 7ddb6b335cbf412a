#pragma once
// The double-up gamble (popup "WUPPopup"): the player calls BIG or SMALL on the next card;
// a right call doubles the win, a wrong one loses it, the fifth right call pays fifty times
// the win brought in and takes it. The server deals and pays; the popup only shows.
// Reset whenever it becomes visible. Main thread only.

#include <array>
#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Animator;
class GameObject;
class Label;
class Sprite;
}  // namespace engine

class WUPPopup : public engine::Cloneable<WUPPopup> {
public:
    static constexpr int kRounds = 5;                // right calls to the jackpot
    static constexpr std::int64_t kJackpotFactor = 50;
    static constexpr float kAgainDelay = 1.0f;       // s after a right call
    static constexpr float kLoseDelay = 2.0f;        // s after a wrong call
    static constexpr float kTakeFlight = 1.0f;       // s of the win's flight

    // Picture path of a double-up card; "card_back_x" when face down.
    static std::string cardImage(int cardNum);
    static std::string cardBackImage();

    engine::Sprite* cardBackImg = nullptr;
    std::array<engine::Sprite*, 5> card5THImg{};  // 0 = most recent
    engine::Animator* winCoinAni = nullptr;       // "windropcoin"
    engine::Label* giftLabel = nullptr;
    engine::Label* winLabel = nullptr;
    engine::Label* x50Label = nullptr;
    engine::Label* winLoseLabel = nullptr;
    engine::Label* bigLabel = nullptr;
    engine::Label* lowLabel = nullptr;
    engine::Label* wupLabel = nullptr;
    engine::Label* getLabel = nullptr;
    engine::Label* ruleLabel = nullptr;        // which cards are BIG and which SMALL
    engine::GameObject* betBtnObj = nullptr;   // BIG + SMALL
    engine::GameObject* playBtnObj = nullptr;  // W-UP + TAKE

    bool bigsmallCheck = false;
    bool wuptakeCheck = false;
    int countBet = 1;
    std::int64_t backupWinGiftMoney = 0;
    std::int64_t winGiftMoney = 0;

    void setWUP(std::int64_t winGift);
    void onClickBIG();
    void onClickSMALL();
    void resultWUP(int cardIdx, int result_2);
    void onClickWUP();
    void onClickTAKE();
    void takeRunCorutine(std::int64_t gift);
    void againWUPChoice();
    void loseClosePopup();
    void allWinDirectFinish();

    // The popup's component when "WUPPopup" exists, else nullptr; `activeOnly` also
    // requires it to be shown.
    static WUPPopup* find(bool activeOnly);

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void call(int bigOrsmall);
    void showWin();
    bool flying_ = false;  // the take flight is running
};
