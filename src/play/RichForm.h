#pragma once
// The rich bonus: a horizontal strip of symbol items that fades in over the play scene,
// runs past the centre mark, eases to a stop item and, for a paying bonus, shows a reward
// card whose picture the game server picks (message 9). One per play scene
// (RichForm::instance, set when the scene starts). The slot wheel stays busy until the
// form has faded out. Main thread only.
//
// Template fields (paths inside the template): "richWheelForm" (the strip; child index =
// symbol item number, 128 units apart), "richCoverAni", "richMainPanel", "ui2DSprite",
// "cardRewardAni" (states "RewardCard", "RewardCardOpen", "RewardCardClose"),
// "cardRewardSpr" (the card picture object, with a UITexture).
#include <cstdint>
#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "play/RichData.h"

namespace engine {
class Animator;
class GameObject;
class Panel;
class UITexture;
}  // namespace engine

class RichForm : public engine::Cloneable<RichForm> {
public:
    static RichForm* instance;
    static constexpr float kItemWidth = 128.f;
    static constexpr int kDrawCount = 11;  // symbol items a losing bonus may land on: 0..10

    engine::GameObject* richWheelForm = nullptr;
    engine::Animator* richCoverAni = nullptr;
    engine::Panel* richMainPanel = nullptr;
    engine::Animator* ui2DSprite = nullptr;
    engine::Animator* cardRewardAni = nullptr;
    engine::GameObject* cardRewardSpr = nullptr;
    RichData richData;
    float totalWidth = 0;
    bool richAniCheck = false;
    // Name of the last card picture asked for ("card_back", "s7", ...), for the tests and
    // the bot; the picture itself lands on cardRewardSpr's UITexture when it arrives.
    std::string cardPictureName;

    // Called when the form has faded out at the end of a bonus (the slot wheel may spin
    // again). Empty: WheelPnnel::instance->nowSpinWheel is cleared.
    std::function<void()> onRichFinished;
    // Sends the card request; empty: GameSend::sendGetRich (tests count the requests).
    std::function<void()> requestCard;
    // Achievement report (name, percent); empty: straight to the games service, if any.
    std::function<void(const std::string&, int)> addAchievement;

    // Starts a bonus. nItem is the symbol of the spin's first winning cell (-1 when the
    // spin presented no win; a paying bonus then stops on a drawn item instead).
    void startRichAni(std::int64_t score, std::int32_t nItem, std::int32_t cType, std::uint8_t cIdx, bool bJoker,
                      bool autoPlay);
    void richResut();
    void clickOpenCard();
    // True while a paying bonus shows its card and waits for the player's tap.
    bool cardWaiting() const { return cardWaiting_ && !richData.autoPlay; }
    void richResultAni(std::uint8_t cardType, std::uint8_t cardNum);
    void CardClose();
    void hideRichForm();
    // The game link was lost mid-bonus: the server settles the bonus with the cycle, so no
    // answer will come. Timers, fades and the card request stop, the form hides and rests
    // (RICH_STOP) without finishing the wheel's cycle (the reconnect resets the wheel).
    void abandonBonus();

    // Stop item of a bonus: nItem when paying (and valid), else the draw r moved off nItem.
    static std::int32_t chooseStop(std::int32_t nItem, bool bJoker, std::int32_t r);
    // "c7", "s7", "h7", "d7" by card type; "" for any other type.
    static std::string cardPicture(int cardType, int cardNum);
    // Local x of strip item `idx` (0 when there is no such item).
    float itemX(int idx) const;
    float coverSpeed() const;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;

private:
    void stepState(float dt);
    void moveStrip(float dx);
    void snapStrip();
    void fadePanel(float to, Global::RICH_STATUS next);
    void setCoverSpeed(float s);
    void loadCardPicture(const std::string& name);
    void finishBonus();
    void sendCardRequest();
    void cancelPending();
    int itemCount() const;
    bool cardWaiting_ = false;  // the card is open and no answer has come yet
};
