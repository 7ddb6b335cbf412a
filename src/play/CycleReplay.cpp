/*
 * Drives the wheel through a recorded cycle by standing in for both the player and the server.
 * start() queues the spin answer and diverts outgoing requests to onRequest(), which queues a
 * made-up answer for the requests a cycle needs. update() hands over one queued answer per frame
 * and, once the queue is empty and the beat has run out, lets drive() make the next press.
 * finish() undoes the diversion and the borrowed wheel settings, so whatever ends a replay has to
 * go through it.
 */
#include "play/CycleReplay.h"

#include <nlohmann/json.hpp>

#include "boot/GooglePlayManager.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "lobby/PopupManager.h"
#include "net/GameRecv.h"
#include "net/GameSend.h"
#include "net/SocketGameClient.h"
#include "play/DropperManager.h"
#include "play/Game.h"
#include "play/RichForm.h"
#include "play/W_UPChoiceMssBox.h"
#include "play/WUPPopup.h"
#include "play/WheelPnnel.h"

CycleReplay* CycleReplay::instance = nullptr;

namespace {

using nlohmann::json;

// Seconds the replay lets each of its presses show before the next one.
constexpr float kBeat = 0.8f;

// A popup that exists but is hidden, itself or through a parent, counts as absent.
engine::GameObject* shownPopup(const char* name) {
    PopupManager* popups = PopupManager::instance();
    engine::GameObject* go = popups ? popups->getPopup(name) : nullptr;
    return go && go->activeInHierarchy() ? go : nullptr;
}

template <class Answer>
std::vector<std::uint8_t> message(const Answer& a) {
    // Copies just the filled part of the buffer, out.size bytes. An answer that cannot be built
    // becomes an empty message.
    GameMessages::MessageBuffer out;
    if (!GameMessages::buildAnswer(out, a)) return {};
    return {out.data.begin(), out.data.begin() + static_cast<std::ptrdiff_t>(out.size)};
}

bool richAtRest() {
    const RichForm* rich = RichForm::instance;
    // A scene without a RichForm counts as at rest, so it can neither block a start nor hold up
    // the end.
    return !rich || rich->richData.richSpinType == Global::RICH_STATUS::RICH_STOP;
}

}  // namespace

// The spin is required: it must be Base64 text that decodes as a spin answer. The gamble and the
// rich card are optional, and one of the wrong shape is left out without rejecting the record.
std::optional<CycleReplay::Record> CycleReplay::parse(const json& detail) {
    if (!detail.is_object()) return std::nullopt;
    auto spin = detail.find("spin");
    if (spin == detail.end() || !spin->is_string()) return std::nullopt;
    auto raw = Global::Base64Decode(spin->get<std::string>());
    GameMessages::WheelSpinAnswer check;
    if (!raw) return std::nullopt;
    Record r;
    r.spin.assign(raw->begin(), raw->end());
    if (!GameMessages::decode(r.spin, check)) return std::nullopt;
    if (auto g = detail.find("gamble"); g != detail.end() && g->is_array()) {
        for (const json& c : *g) {
            // Reading ends at the first entry that is not an object, or after five calls; the
            // calls read before that are kept.
            if (!c.is_object() || r.calls.size() >= 5) break;
            Call call;
            // Whatever number is not 2 is taken as 1, so drive() has just two cases to press.
            call.call = c.value("call", 1) == 2 ? 2 : 1;
            call.card = c.value("card", 0);
            call.right = c.value("right", 0) != 0;
            r.calls.push_back(call);
        }
    }
    if (auto rich = detail.find("rich"); rich != detail.end() && rich->is_array() && rich->size() == 2 &&
                                         (*rich)[0].is_number_integer() && (*rich)[1].is_number_integer())
        r.rich = std::make_pair((*rich)[0].get<int>(), (*rich)[1].get<int>());
    return r;
}

void CycleReplay::awake() {
    instance = this;
    // The side menu's "History" opens the list of recorded cycles.
    registerHandler("clickHistory", [] {
        PopupManager::playButtonSound();
        if (PopupManager* pm = PopupManager::instance()) pm->showPopup("HistoryPopup");
    });
    if (engine::GameObject* caption = gameObject().find("UIRoot/MenuForm/Buttons/HistoryBtn/Label"))
        if (auto* label = caption->getComponent<engine::Label>()) label->text = Global::localize("HISTORY_BTN");
}

// All the refusals come before the first change of state, so a false return leaves the wheel, the
// diversion and the auto-play as they were.
bool CycleReplay::start(Record record) {
    WheelPnnel* wheel = WheelPnnel::instance;
    if (running_ || !wheel || wheel->nowSpinWheel || SocketGameClient::sendWaitTime) return false;
    if (shownPopup("W_UPChoiceMssBox") || shownPopup("WUPPopup") || !richAtRest()) return false;
    if (Game::instance && Game::instance->isReconnecting()) return false;
    GameMessages::WheelSpinAnswer spin;
    if (!GameMessages::decode(record.spin, spin)) return false;
    // Today's counters, so nothing on screen moves: the balances stay what the server holds.
    spin.spinCount = UserMenuData::spinCount;
    spin.userGift = UserMenuData::GCoin;

    record_ = std::move(record);
    nextCall_ = 0;
    answered_ = 0;
    spun_ = false;
    beat_ = 0;
    answers_.clear();
    // Queued rather than handled here: the next update() delivers it, with the diversion already
    // in place for requests it may cause.
    answers_.push_back(message(spin));
    // The medal auto-play is stopped for good; unlike the two wheel settings below, finish() does
    // not bring it back.
    if (DropperManager* dropper = DropperManager::instance; dropper && dropper->autoPlay) dropper->stopAutoPlay();
    keptAutoPlay_ = wheel->autoPlay;
    keptHold_ = wheel->holdCycles;
    wheel->autoPlay = false;  // the replay makes the recorded choices itself
    wheel->holdCycles = true;
    // The callback holds this object's address, so it must be cleared before the object goes;
    // onDestroy() does that through finish().
    GameSend::divert = [this](std::int32_t type, int call) { onRequest(type, call); };
    GooglePlayManager::reportsPaused = true;
    running_ = true;
    showBand(true);
    return true;
}

// Answers are queued, not handled on the spot, so the code that sent the request returns before
// its answer arrives in a later update().
void CycleReplay::onRequest(std::int32_t type, int call) {
    switch (type) {
        case GameMessages::WUP: {
            // drive() has already counted the call being answered: on the first press nextCall_
            // goes from 0 to 1 and calls[0] is used. At 0 no call was made, so there is nothing to
            // answer.
            if (nextCall_ == 0 || nextCall_ > record_.calls.size()) return;
            const Call& c = record_.calls[nextCall_ - 1];
            GameMessages::WUPResultAnswer a;
            a.cardIdx = static_cast<std::uint8_t>(c.card);
            a.result = c.right ? 1 : 0;
            (void)call;
            answers_.push_back(message(a));
            break;
        }
        case GameMessages::TAKE: {
            GameMessages::TakeAnswer a;
            // The take reports the balance already shown, so the recorded win is not added to the
            // counter.
            a.gift = UserMenuData::GCoin;
            answers_.push_back(message(a));
            break;
        }
        case GameMessages::RICH: {
            GameMessages::RichAnswer a;
            // With no recorded card the answer goes out with its default type and number, so the
            // bonus still gets a reply.
            if (record_.rich) {
                a.cardType = static_cast<std::uint8_t>(record_.rich->first);
                a.cardNum = static_cast<std::uint8_t>(record_.rich->second);
            }
            answers_.push_back(message(a));
            break;
        }
        case GameMessages::MEDAL_DROP_FINISH: {
            // A medal dropped before the replay still lands for real.
            GameSend::Divert keep = std::move(GameSend::divert);
            GameSend::divert = nullptr;
            GameSend::sendMedalDropFinish();
            GameSend::divert = std::move(keep);
            return;
        }
        default: break;  // a new drop, a spin, a broadcast: not while replaying
    }
    // Also counts the ignored types of the default case, so this can exceed the number of answers
    // queued.
    ++answered_;
}

void CycleReplay::update() {
    if (!running_) return;
    // A reconnect ends the replay at once, dropping queued answers, so that the real link gets its
    // requests back.
    if (Game::instance && Game::instance->isReconnecting()) {
        finish();
        return;
    }
    if (!answers_.empty()) {
        // The message is moved out and removed before it is handled, so the handler may add
        // answers to the queue, or clear it, without affecting the one in hand.
        std::vector<std::uint8_t> next = std::move(answers_.front());
        answers_.pop_front();
        GameRecv::handleMessage(next);
        return;
    }
    beat_ -= engine().time().deltaTime();
    if (beat_ > 0) return;
    drive();
}

// One press of the recorded cycle's player, when the machine asks for one.
void CycleReplay::drive() {
    WheelPnnel* wheel = WheelPnnel::instance;
    if (!wheel) {
        finish();
        return;
    }
    // The first call comes after the spin answer was delivered, so a wheel that is not spinning by
    // now never will be for this record. After this the spin is not checked again until the end.
    if (!spun_) {
        spun_ = wheel->nowSpinWheel;
        if (!spun_) finish();  // the spin answer was not taken up
        return;
    }
    // An empty call list means the player took the win without gambling, so that is the button
    // pressed.
    if (engine::GameObject* box = shownPopup("W_UPChoiceMssBox")) {
        if (auto* choice = box->getComponent<W_UPChoiceMssBox>()) {
            if (record_.calls.empty()) choice->cancelClick();  // take
            else choice->okClick();                             // gamble
        }
        beat_ = kBeat;
        return;
    }
    if (WUPPopup* wup = WUPPopup::find(true)) {
        const bool calling = wup->betBtnObj && wup->betBtnObj->activeInHierarchy() && !wup->bigsmallCheck;
        const bool choosing = wup->playBtnObj && wup->playBtnObj->activeInHierarchy() && !wup->wuptakeCheck;
        if (calling && nextCall_ < record_.calls.size()) {
            // The index moves on before the press, because onRequest() looks up the card at
            // nextCall_ - 1.
            const Call& c = record_.calls[nextCall_++];
            if (c.call == 2) wup->onClickSMALL();
            else wup->onClickBIG();
            beat_ = kBeat;
        } else if (choosing) {
            // With two recorded calls, the first choice sees 1 < 2 and gambles on; the second sees
            // 2 < 2 fail and takes.
            if (nextCall_ < record_.calls.size()) wup->onClickWUP();
            else wup->onClickTAKE();
            beat_ = kBeat;
        }
        return;  // otherwise the gamble runs its own timers
    }
    if (RichForm* rich = RichForm::instance; rich && rich->cardWaiting()) {
        rich->clickOpenCard();
        beat_ = kBeat;
        return;
    }
    // The end needs all three: wheel stopped, no spin request waiting and the rich bonus at rest.
    // Until then drive() is tried again every frame.
    if (!wheel->nowSpinWheel && !SocketGameClient::sendWaitTime && richAtRest()) finish();
}

// Does nothing when no replay runs, so a second call cannot overwrite the wheel's settings with
// stale kept values.
void CycleReplay::finish() {
    if (!running_) return;
    running_ = false;
    answers_.clear();
    GameSend::divert = nullptr;
    GooglePlayManager::reportsPaused = false;
    if (WheelPnnel* wheel = WheelPnnel::instance) {
        wheel->autoPlay = keptAutoPlay_;
        wheel->holdCycles = keptHold_;
    }
    showBand(false);
}

void CycleReplay::onDestroy() {
    finish();
    if (instance == this) instance = nullptr;
}

// A dark band with "REPLAY" in gold across the top of the wheel.
void CycleReplay::showBand(bool on) {
    if (!on) {
        if (band_) band_->destroy();
        band_ = nullptr;
        return;
    }
    engine::GameObject* root = gameObject().find("UIRoot");
    // An existing band is kept, so there is at most one for band_ to remove later.
    if (!root || band_) return;
    engine::GameObject& band = root->createChild("ReplayBand");
    band.transform().setLocalPosition(0, 485, 0);
    auto& panel = band.addComponent<engine::Panel>();
    panel.depth = 45;
    auto& back = band.addComponent<engine::Sprite>();
    back.size = {720, 76};
    back.look = engine::PanelLook{{8, 20, 44, 215}, {8, 20, 44, 215}, {214, 170, 80, 255}, 3, 0};
    auto& text = band.createChild("Text").addComponent<engine::Label>();
    text.size = {700, 70};
    text.text = Global::localize("REPLAY_BAND");
    text.style.size = 44;
    text.style.bold = true;
    text.style.color = {255, 214, 102, 255};
    text.style.outline = 3;
    text.style.outlineColor = {40, 20, 0, 255};
    text.style.align = engine::TextAlign::Center;
    text.depth = 1;
    band_ = &band;
}
