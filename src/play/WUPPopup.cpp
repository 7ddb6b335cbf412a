/*
 * Plays a card-guessing game over a win: the player calls big or small, and a won round doubles
 * the amount shown until the player takes it or the last round pays the jackpot. The buttons send
 * requests; resultWUP shows a dealt card, and takeRunCorutine plays the payout. bigsmallCheck and
 * wuptakeCheck let one call and one take through per round; onClickWUP and a new opening clear
 * them. A loss and a payout both end in loseClosePopup, which also reports to the wheel.
 */
#include "play/WUPPopup.h"

#include <string>

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/anim/Animator.h"
#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/PopupManager.h"
#include "lobby/SoundManager.h"
#include "net/GameSend.h"
#include "play/WheelPnnel.h"
#include "play/wheel/WheelAnimations.h"
#include "play/wheel/WheelLinks.h"

namespace {

constexpr engine::Color kLoseOutline{255, 220, 0, 255};  // yellow
constexpr engine::Color kWinOutline{230, 20, 20, 255};   // red

void play(const char* sound) {
    if (SoundManager* sm = SoundManager::existing()) sm->Play(0, sound, false);
}

void showButton(engine::GameObject* o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

std::string WUPPopup::cardImage(int cardNum) { return Global::formatText("c{0}_x", {cardNum}); }
std::string WUPPopup::cardBackImage() { return "card_back_x"; }

// With activeOnly a hidden popup counts as absent; without it, the hidden object is returned too.
WUPPopup* WUPPopup::find(bool activeOnly) {
    PopupManager* popups = PopupManager::instance();
    engine::GameObject* o = popups ? popups->getPopup("WUPPopup") : nullptr;
    if (!o || (activeOnly && !o->activeInHierarchy())) return nullptr;
    return o->getComponent<WUPPopup>();
}

void WUPPopup::awake() {
    registerHandler("onClickBIG", [this] { onClickBIG(); });
    registerHandler("onClickSMALL", [this] { onClickSMALL(); });
    registerHandler("onClickWUP", [this] { onClickWUP(); });
    registerHandler("onClickTAKE", [this] { onClickTAKE(); });
    if (winCoinAni) WheelAnimations::ensureCoinRainStates(*winCoinAni);
}

// The popup object is reused, so each opening resets what the last game left behind: button sets,
// locks, texts, round count and timers.
void WUPPopup::onEnable() {
    engine::setLabelText(bigLabel, Global::localize("WUP_BIG"));
    engine::setLabelText(lowLabel, Global::localize("WUP_SMALL"));
    engine::setLabelText(wupLabel, Global::localize("WUP_PLAY"));
    engine::setLabelText(getLabel, Global::localize("WUP_TAKE"));
    engine::setLabelText(ruleLabel, Global::localize("WUP_RULE"));
    if (cardBackImg) cardBackImg->image = cardBackImage();
    showButton(betBtnObj, true);
    showButton(playBtnObj, false);
    for (std::size_t k = 0; k < card5THImg.size(); ++k)
        if (card5THImg[k]) card5THImg[k]->image = cardImage(UserMenuData::wupCardNum[k]);
    bigsmallCheck = false;
    wuptakeCheck = false;
    flying_ = false;
    engine::setLabelText(giftLabel, std::to_string(UserMenuData::GCoin));
    engine::setLabelText(winLoseLabel, "");
    if (winCoinAni) winCoinAni->gameObject().setActive(false);
    // Number of the round being played, not of wins: the first win makes it 2.
    countBet = 1;
    cancelInvoke();
}

void WUPPopup::setWUP(std::int64_t winGift) {
    // winGiftMoney doubles round by round, while the backup keeps the starting amount for the
    // jackpot.
    winGiftMoney = backupWinGiftMoney = winGift;
    engine::setLabelText(winLabel, std::to_string(winGift));
    engine::setLabelText(x50Label, Global::formatText("{0} X 50", {winGift}));
}

void WUPPopup::onClickBIG() { call(1); }
void WUPPopup::onClickSMALL() { call(2); }

void WUPPopup::call(int bigOrsmall) {
    if (bigsmallCheck) return;
    play("btn");
    // Stays set after the answer too, so the buttons remain dead while the result is shown;
    // onClickWUP opens the next call.
    bigsmallCheck = true;
    GameSend::sendWUPBigSmall(bigOrsmall);
}

void WUPPopup::resultWUP(int cardIdx, int result_2) {
    if (cardBackImg) cardBackImg->image = cardImage(cardIdx);
    // The server keeps every dealt card in the history it reports at sign-in, newest first;
    // the copy here follows it, so the next opening shows the cards dealt since.
    auto& history = UserMenuData::wupCardNum;
    // Runs from the end, so each entry is read before it is overwritten; going forward would fill
    // the array with the first card. 3, 8, 5 with a dealt 9 becomes 9, 3, 8.
    for (std::size_t k = history.size() - 1; k > 0; --k) history[k] = history[k - 1];
    history[0] = cardIdx;
    // Zero is a loss; any other value counts as a win.
    if (result_2 == 0) {
        if (winLoseLabel) winLoseLabel->style.outlineColor = kLoseOutline;
        engine::setLabelText(winLoseLabel, Global::localize("WUP_LOSE"));
        play("se_spin_die1");
        invoke("loseClosePopup", kLoseDelay, [this] { loseClosePopup(); });
        return;
    }
    if (winLoseLabel) winLoseLabel->style.outlineColor = kWinOutline;
    engine::setLabelText(winLoseLabel, Global::localize("WUP_WIN"));
    countBet += 1;
    // countBet has just been raised, so this holds once round kRounds itself is won.
    if (countBet > kRounds) {
        play("se_spin_jackpot");
        // Worked out from the starting amount, not the doubled one: a start of 10 that has grown
        // to 40 still pays 10 times the factor.
        winGiftMoney = backupWinGiftMoney * kJackpotFactor;
        showWin();
        if (winCoinAni) {
            // onEnable switched this object off, so it is activated before its animation is
            // started.
            winCoinAni->gameObject().setActive(true);
            WheelAnimations::ensureCoinRainStates(*winCoinAni);
            winCoinAni->rebind();
            winCoinAni->play("windropcoin", 0.f);
        } else {
            allWinDirectFinish();  // nothing to watch: take at once
        }
        if (WheelPnnel::instance) WheelPnnel::instance->links().addAchievement("ACHIEV_W_UP_WIN5", 100);
        return;
    }
    play("se_du_5win1");
    // A start of 10 shows 20 after the first win and 40 after the second.
    winGiftMoney *= 2;
    showWin();
    invoke("againWUPChoice", kAgainDelay, [this] { againWUPChoice(); });
}

void WUPPopup::showWin() { engine::setLabelText(winLabel, std::to_string(winGiftMoney)); }

void WUPPopup::againWUPChoice() {
    // The choice between going on and taking appears only after the delay, leaving time to see the
    // card.
    showButton(betBtnObj, false);
    showButton(playBtnObj, true);
}

void WUPPopup::onClickWUP() {
    play("btn");
    // resultWUP has already updated the stored history; the pictures follow here, so the dealt
    // card stays in the centre until the player goes on. Shifting from the end keeps each picture
    // until it has been copied.
    for (std::size_t k = card5THImg.size() - 1; k > 0; --k)
        if (card5THImg[k] && card5THImg[k - 1]) card5THImg[k]->image = card5THImg[k - 1]->image;
    // Must precede the next line, or the face-down picture would enter the row instead of the
    // dealt card.
    if (card5THImg[0] && cardBackImg) card5THImg[0]->image = cardBackImg->image;
    if (cardBackImg) cardBackImg->image = cardBackImage();
    engine::setLabelText(winLoseLabel, "");
    bigsmallCheck = false;
    wuptakeCheck = false;
    showButton(betBtnObj, true);
    showButton(playBtnObj, false);
}

void WUPPopup::onClickTAKE() {
    if (wuptakeCheck) return;
    play("btn");
    wuptakeCheck = true;
    GameSend::sendWUPTake();
}

void WUPPopup::allWinDirectFinish() {
    if (winCoinAni) winCoinAni->gameObject().setActive(false);
    engine::setLabelText(winLoseLabel, "");
    // The jackpot takes by itself; a take already sent is not sent again.
    if (wuptakeCheck) return;
    wuptakeCheck = true;
    GameSend::sendWUPTake();
}

// gift is the new G-Coin balance, not the amount won. The win label flies to the balance label,
// and the balance changes on landing.
void WUPPopup::takeRunCorutine(std::int64_t gift) {
    if (flying_) return;  // one flight per take
    flying_ = true;
    // A prize answer during the flight carries a newer total: it stands (see the wheel's flight).
    const std::int64_t before = UserMenuData::GCoin;
    auto arrive = [this, gift, before](engine::Vec3 home) {
        flying_ = false;
        // With 500 at take-off and a gift of 700, the balance becomes 700; if another answer has
        // made it 900 meanwhile, 900 stays.
        if (UserMenuData::GCoin == before) UserMenuData::GCoin = gift;
        if (WheelPnnel::instance) {
            WheelPnnel::instance->links().setGiftText(Global::formatN0(UserMenuData::GCoin));
            WheelPnnel::instance->links().addLeaderBoard(UserMenuData::GCoin, false);
        }
        // The flight moved the real label, so it goes back to its place for the next opening.
        if (winLabel) winLabel->gameObject().transform().setPosition(home);
        loseClosePopup();
    };
    if (!winLabel) {
        // Without a label there is no flight, but the balance, the wheel and the closing are still
        // handled.
        arrive({});
        return;
    }
    engine::GameObject& label = winLabel->gameObject();
    const engine::Vec3 home = label.transform().position();
    // Without a balance label the target is the starting point: nothing moves, yet the landing
    // comes after the same time.
    const engine::Vec3 to = giftLabel ? giftLabel->gameObject().transform().position() : home;
    auto& tw = engine().tweens();
    tw.killAll(label);
    tw.move(label, to, kTakeFlight).onComplete([arrive, home, life = gameObject().lifetime()] {
        // arrive uses this popup, which may be destroyed during the flight; the lifetime token is
        // tested first.
        if (!life.expired()) arrive(home);
    });
}

void WUPPopup::loseClosePopup() {
    // Drops a pending againWUPChoice or a second close, which would otherwise act on the closed
    // popup.
    cancelInvoke();
    if (WheelPnnel::instance) WheelPnnel::instance->loseResult();
    // The manager hides the popup only if this object is the one it holds under that name; any
    // other copy just deactivates itself.
    if (PopupManager* popups = PopupManager::instance(); popups && popups->getPopup("WUPPopup") == &gameObject())
        popups->hidePopup("WUPPopup");
    else
        gameObject().setActive(false);
}

void WUPPopup::remap(const engine::CloneMap& map) {
    cardBackImg = map.map(cardBackImg);
    for (auto*& s : card5THImg) s = map.map(s);
    winCoinAni = map.map(winCoinAni);
    // A label field left out of this list would keep pointing at the template's label after
    // cloning.
    for (engine::Label** l : {&giftLabel, &winLabel, &x50Label, &winLoseLabel, &bigLabel, &lowLabel, &wupLabel, &getLabel, &ruleLabel})
        *l = map.map(*l);
    betBtnObj = map.map(betBtnObj);
    playBtnObj = map.map(playBtnObj);
}
