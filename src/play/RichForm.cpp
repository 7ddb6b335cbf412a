/*
 * Plays a bonus as a state machine in richData.richSpinType, advanced once per update.
 * startRichAni draws the stop item and arms the fade-in; stepState then sets the strip's
 * displacement for the frame and moveStrip applies it. After the strip has come to rest, a losing
 * bonus fades out directly. A paying one parks in RICH_NORMAL while the card opens, a request goes
 * out, richResultAni takes the answer and CardClose plays the closing animation, whose end starts
 * the fade-out. finishBonus then hands the wheel back.
 */
#include "play/RichForm.h"

#include <cmath>

#include "boot/GooglePlayManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Random.h"
#include "engine/time/Routine.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "lobby/SoundManager.h"
#include "net/GameSend.h"
#include "play/WheelPnnel.h"
#include "web/WebManager.h"

RichForm* RichForm::instance = nullptr;

namespace {
using RS = Global::RICH_STATUS;
constexpr float kRunSpeed = 1000.f;     // units per second while the strip runs
constexpr float kFitSpeed = 50.f;       // units per second of the last nudge
constexpr float kRunSeconds = 3.f;
constexpr float kRestSeconds = 2.f;
constexpr float kFadeSeconds = 1.f;
// Range of the stop item's x in which braking may begin. It is 256 units wide and a 0.02 s frame
// moves the strip 20, so it is hard to skip; if a long frame does jump over it, the strip runs
// another lap.
constexpr float kApproachNear = -1256.f, kApproachFar = -1000.f;
constexpr float kFitOffset = 64.f;
constexpr float kMinCoverSpeed = 0.05f;

// Depends on the numeric values of RICH_STATUS: renumbering the enum changes which states move the
// strip.
bool moving(RS s) { return static_cast<int>(s) >= 1 && static_cast<int>(s) <= 5; }
}  // namespace

// A losing bonus must not rest on the winning symbol, so a draw equal to nItem moves one down, or
// up from 0: 4 drawn against 4 gives 3, 0 against 0 gives 1. With nItem at -1 the draw stands as
// it is.
std::int32_t RichForm::chooseStop(std::int32_t nItem, bool bJoker, std::int32_t r) {
    if (bJoker && nItem >= 0) return nItem;
    if (r != nItem) return r;
    return nItem - 1 < 0 ? nItem + 1 : nItem - 1;
}

// The range test guards the table index. Type 1 with number 7 gives "s7".
std::string RichForm::cardPicture(int cardType, int cardNum) {
    static constexpr const char* kPatterns[] = {"c{0}", "s{0}", "h{0}", "d{0}"};
    if (cardType < 0 || cardType > 3) return "";
    return Global::formatText(kPatterns[cardType], {cardNum});
}

int RichForm::itemCount() const { return richWheelForm ? static_cast<int>(richWheelForm->childCount()) : 0; }

float RichForm::itemX(int idx) const {
    if (!richWheelForm || idx < 0 || idx >= itemCount()) return 0;
    return richWheelForm->child(idx)->transform().localPosition().x;
}

float RichForm::coverSpeed() const { return richCoverAni ? richCoverAni->speed() : 0; }

void RichForm::setCoverSpeed(float s) {
    if (richCoverAni) richCoverAni->setSpeed(s);
}

void RichForm::awake() {
    instance = this;
    registerHandler("clickOpenCard", [this] { clickOpenCard(); });  // the card's button
}

void RichForm::start() {
    instance = this;
    richAniCheck = false;
    // Measured once, here; moveStrip wraps by this length, so items added to the strip later would
    // break the loop.
    totalWidth = static_cast<float>(itemCount()) * kItemWidth;
}

void RichForm::onDestroy() {
    if (instance == this) instance = nullptr;
}

// A clone starts with pointers into its template; each one is redirected to the clone's own
// object. A new pointer field needs its line here.
void RichForm::remap(const engine::CloneMap& map) {
    map.fix(richWheelForm);
    map.fix(richCoverAni);
    map.fix(richMainPanel);
    map.fix(ui2DSprite);
    map.fix(cardRewardAni);
    map.fix(cardRewardSpr);
}

void RichForm::loadCardPicture(const std::string& name) {
    cardPictureName = name;
    // An empty name is recorded but loads nothing, so the previous picture stays.
    if (name.empty()) return;
    WebManager::loadAdressAsyncFile<std::string>(
        name,
        [this](AssetLoad<std::string>& load) {
            if (!cardRewardSpr || !load.result) return;
            if (auto* tex = cardRewardSpr->getComponent<engine::UITexture>()) tex->setImageBytes(*load.result);
        },
        gameObject().lifetime());
}

void RichForm::startRichAni(std::int64_t score, std::int32_t nItem, std::int32_t cType, std::uint8_t /*cIdx*/,
                            bool bJoker, bool autoPlay) {
    // Comes first, since a timer or fade left from the previous bonus would overwrite the state
    // set up below.
    cancelPending();
    if (ui2DSprite) ui2DSprite->setSpeed(0);
    if (richMainPanel) richMainPanel->setAlpha(0);
    setCoverSpeed(1);

    auto& rnd = engine().random();
    richData.score = score;
    richData.type = static_cast<Global::COLLECT_TYPE>(cType);
    richData.jokerCheck = bJoker;
    richData.autoPlay = autoPlay;
    // Chooses the ending: 1 stops short and creeps forward, 2 overshoots and creeps back, 0 and 3
    // ease straight onto the mark.
    richData.nStopType = static_cast<Global::RICH_STOP_TYPE>(rnd.range(0, 3));
    richData.rSpeed = 0;

    if (cardRewardAni) {
        cardRewardAni->rebind();
        cardRewardAni->play("RewardCard", 0.f);
    }
    if (cardRewardSpr) cardRewardSpr->setActive(false);
    loadCardPicture("card_back");

    // A paying bonus after a spin without a presented win has no symbol (-1): it lands on a
    // drawn item and still pays its card.
    std::int32_t stop = chooseStop(nItem, bJoker, bJoker && nItem >= 0 ? 0 : rnd.range(0, kDrawCount - 1));
    const int count = itemCount();
    // Wraps an item number beyond the strip back onto it: 12 on 11 items becomes 1. Adding count
    // before the second % keeps a negative value from giving a negative index.
    if (count > 0 && (stop < 0 || stop >= count)) stop = ((stop % count) + count) % count;
    richData.stop = stop;
    richData.decStop = false;
    richData.moveTimer = 0;
    richData.richSpinType = RS::RICH_ALPHA_INCREASE;
}

void RichForm::fadePanel(float to, RS next) {
    // Parks the machine for the length of the fade; otherwise the calling state would start a new
    // fade every frame. Without a panel, a delayed call of the same length keeps the timing.
    richData.richSpinType = RS::RICH_NORMAL;
    auto done = [this, next] {
        if (next == RS::RICH_ING) {
            if (ui2DSprite) {
                ui2DSprite->ignoreTimeScale = true;
                ui2DSprite->setSpeed(1);
            }
            richData.moveTimer = kRunSeconds;
            richData.richSpinType = RS::RICH_ING;
        } else {
            richData.richSpinType = RS::RICH_STOP;
            finishBonus();
        }
    };
    auto& tw = engine().tweens();
    if (richMainPanel)
        tw.fade(richMainPanel->gameObject(), *richMainPanel, to, kFadeSeconds).onComplete(done);
    else
        tw.delayedCall(&gameObject(), kFadeSeconds, done);
}

// A set onRichFinished replaces the default, so it has to free the wheel itself.
void RichForm::finishBonus() {
    if (onRichFinished)
        onRichFinished();
    else if (WheelPnnel::instance)
        WheelPnnel::instance->nowSpinWheel = false;
}

void RichForm::moveStrip(float dx) {
    if (!richWheelForm) return;
    for (auto& ch : richWheelForm->children()) {
        auto p = ch->transform().localPosition();
        p.x += dx;
        // An item past the right edge goes back by one strip length: on 11 items (1408 units), 130
        // becomes -1278.
        if (p.x >= kItemWidth) p.x -= totalWidth;
        ch->transform().setLocalPosition(p);
    }
}

// Replaces the eased positions with exact ones, the stop item at 0 and its followers to the left.
// With 11 items and stop 9, item 9 sits at 0, item 10 at -128 and item 0 at -256.
void RichForm::snapStrip() {
    const int count = itemCount();
    for (int k = 0; k < count; ++k) {
        auto& t = richWheelForm->child((richData.stop + k) % count)->transform();
        auto p = t.localPosition();
        p.x = -kItemWidth * static_cast<float>(k);
        t.setLocalPosition(p);
    }
}

void RichForm::stepState(float dt) {
    RichData& d = richData;
    // Position before this frame's move, as update calls moveStrip after this method.
    const float x = itemX(d.stop);
    switch (d.richSpinType) {
        case RS::RICH_ALPHA_INCREASE: fadePanel(1, RS::RICH_ING); break;
        case RS::RICH_ING:
            d.rSpeed = kRunSpeed * dt;
            if (d.moveTimer <= 0) {
                d.aniSpeed = 1;
                d.richSpinType = RS::RICH_DECREASE;
            }
            break;
        case RS::RICH_DECREASE: {
            if (!d.decStop) {
                // Until the window is reached rSpeed is left alone, so the strip keeps the
                // displacement of its last running frame.
                if (x >= kApproachNear && x <= kApproachFar) d.decStop = true;
                break;
            }
            // The cover loses aniSpeed * dt per frame, and aniSpeed itself shrinks by about 1%, so
            // the slowing tapers off. The floor keeps the cover turning until the strip arrives.
            float cover = coverSpeed() - d.aniSpeed * dt;
            if (cover < kMinCoverSpeed)
                cover = kMinCoverSpeed;
            else
                d.aniSpeed /= 1.01f;
            setCoverSpeed(cover);
            const int type = static_cast<int>(d.nStopType);
            const float target = type == 1 ? -kFitOffset : (type == 2 ? kFitOffset : 0.f);
            // Covers the fraction dt of the remaining distance: with dt 0.02, 20 units from x =
            // -1000 but 2 from -100. That starts near the running speed and eases out.
            d.rSpeed = (target - x) * dt;
            // Easing gets ever closer without landing exactly, so one unit of tolerance ends it:
            // from -65 for type 1, from 63 for type 2, otherwise once x is within one unit of 0.
            const bool arrived = type == 1 ? x >= -kFitOffset - 1 : (type == 2 ? x >= kFitOffset - 1 : std::trunc(x) == 0);
            if (arrived) {
                setCoverSpeed(0);
                d.richSpinType = type == 1 ? RS::RICH_UNDER_FIT : (type == 2 ? RS::RICH_OVER_FIT : RS::RICH_COMPLETE);
            }
            break;
        }
        case RS::RICH_OVER_FIT:
            // The last 64 units at 50 per second take about 1.3 seconds.
            d.rSpeed = -kFitSpeed * dt;
            if (x <= 0) d.richSpinType = RS::RICH_COMPLETE;
            break;
        case RS::RICH_UNDER_FIT:
            d.rSpeed = kFitSpeed * dt;
            if (x >= 0) {
                d.rSpeed = 0;
                d.richSpinType = RS::RICH_COMPLETE;
            }
            break;
        case RS::RICH_COMPLETE:
            if (ui2DSprite) ui2DSprite->setSpeed(0);
            snapStrip();
            d.moveTimer = kRestSeconds;
            d.richSpinType = RS::RICH_OVER_DELAY;
            break;
        case RS::RICH_OVER_DELAY:
            if (d.moveTimer > 0) break;
            if (d.jokerCheck) {
                // The state leaves RICH_OVER_DELAY together with this call, so the card is
                // scheduled once and not every frame.
                invoke("richResut", 1.f, [this] { richResut(); });
                d.richSpinType = RS::RICH_NORMAL;
            } else {
                d.richSpinType = RS::RICH_ALPHA_DECREASE;
            }
            break;
        case RS::RICH_ALPHA_DECREASE: fadePanel(0, RS::RICH_STOP); break;
        case RS::RICH_STOP:
        case RS::RICH_NORMAL: break;
    }
}

void RichForm::update() {
    // Set by CardClose, so the animation time tested is that of "RewardCardClose". Running before
    // stepState lets the fade-out begin in this frame.
    if (richAniCheck && cardRewardAni && cardRewardAni->normalizedTime() >= 1) {
        richAniCheck = false;
        richData.richSpinType = RS::RICH_ALPHA_DECREASE;
    }
    const auto& time = engine().time();
    stepState(time.deltaTime());
    if (moving(richData.richSpinType)) moveStrip(richData.rSpeed);
    // Lowered after stepState, so a timer set in this frame already loses this frame's time. It
    // stops at 0, which the timed states test for.
    richData.moveTimer = std::max(0.f, richData.moveTimer - time.smoothDeltaTime());
}

void RichForm::richResut() {
    if (cardRewardSpr) cardRewardSpr->setActive(true);
    if (cardRewardAni) {
        cardRewardAni->rebind();
        cardRewardAni->play("RewardCardOpen", 0.f);
    }
    if (addAchievement)
        addAchievement("ACHIEV_COLLECT_CARD", 100);
    else
        GooglePlayManager::addAchievement(static_cast<int>(GooglePlayManager::ACHIEV::ACHIEV_COLLECT_CARD), 100);
    cardWaiting_ = true;
    if (!richData.autoPlay) return;
    // The form is passed as a parameter, not captured: the lambda is a temporary, and its captures
    // would be gone when the coroutine resumes.
    startRoutine("autoCard", [](RichForm& f) -> engine::Routine {
        co_await engine::WaitUntil([&f] { return !f.cardRewardAni || f.cardRewardAni->normalizedTime() >= 1; });
        f.sendCardRequest();
    }(*this));
}

void RichForm::clickOpenCard() {
    // Only while a paying bonus shows its card and waits for the player.
    if (richData.autoPlay || !cardWaiting_) return;
    if (auto* s = SoundManager::existing()) s->Play(0, "btn", false);
    sendCardRequest();
}

void RichForm::sendCardRequest() {
    if (requestCard)
        requestCard();
    else
        GameSend::sendGetRich();
}

void RichForm::richResultAni(std::uint8_t cardType, std::uint8_t cardNum) {
    // A second answer (the player tapped twice) or a stray one finds no card waiting.
    if (!cardWaiting_) return;
    cardWaiting_ = false;
    loadCardPicture(cardPicture(cardType, cardNum));
    // Leaves the picked card in view for two seconds before it closes.
    invoke("CardClose", 2.f, [this] { CardClose(); });
}

void RichForm::CardClose() {
    if (cardRewardAni) {
        // Rewinds the animator before richAniCheck is set; the finished opening animation could
        // otherwise count as the end of the closing one.
        cardRewardAni->rebind();
        cardRewardAni->play("RewardCardClose", 0.f);
    }
    richAniCheck = true;
}

// Fades, card timers and the auto request of an earlier bonus must not reach a new one.
void RichForm::cancelPending() {
    if (richMainPanel) engine().tweens().killAll(richMainPanel->gameObject());
    engine().tweens().killAll(gameObject());
    cancelInvoke("richResut");
    cancelInvoke("CardClose");
    stopRoutine("autoCard");
    richAniCheck = false;
    cardWaiting_ = false;
}

void RichForm::abandonBonus() {
    // Also stops a running fade-out, whose completion would call finishBonus and free the wheel.
    cancelPending();
    if (ui2DSprite) ui2DSprite->setSpeed(0);
    setCoverSpeed(0);
    hideRichForm();
    richData.richSpinType = RS::RICH_STOP;
}

void RichForm::hideRichForm() {
    if (richMainPanel) richMainPanel->setAlpha(0);
    if (cardRewardSpr) cardRewardSpr->setActive(false);
    cardWaiting_ = false;
}
