#include "app/bot/PlayDriver.h"

#include <algorithm>

#include "app/bot/UiDriver.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "net/SocketGameClient.h"
#include "play/DropperManager.h"
#include "play/RichForm.h"
#include "play/WheelPnnel.h"

namespace {

constexpr double kTapGap = 0.3;        // s between two taps, so the screen can answer
constexpr double kDropGap = 1.0;       // s between field taps (the dropper guards 3 s itself)
constexpr double kSettleSeconds = 0.25;  // idle wheel and empty field this long before leaving

std::string labelText(UiDriver& ui, const std::string& popup, const std::string& path) {
    engine::GameObject* go = ui.inPopup(popup, path);
    auto* label = go ? go->getComponent<engine::Label>() : nullptr;
    return label ? label->text : std::string();
}

}  // namespace

PlayDriver::PlayDriver(engine::Engine& engine, UiDriver& ui, Policy policy, std::uint32_t seed)
    : engine_(engine), ui_(ui), policy_(policy), random_(seed) {}

double PlayDriver::now() const { return engine_.time().time(); }

void PlayDriver::frame() {
    if (left_) return;
    observe();
    if (now() >= nextAction_ && act()) nextAction_ = std::max(nextAction_, now() + kTapGap);
}

// Counts from what the scene shows: a cycle starts and ends with the wheel's spin flag,
// a win is a cycle whose result carried an amount, a drop is a stake leaving the medals.
void PlayDriver::observe() {
    if (WheelPnnel* wheel = WheelPnnel::instance) {
        if (wheel->nowSpinWheel && !spinning_) {
            spinning_ = true;
            cycleWon_ = false;
        }
        if (spinning_ && wheel->wheelResult.resultScore > 0) cycleWon_ = true;
        if (!wheel->nowSpinWheel && spinning_) {
            spinning_ = false;
            ++spins;
            if (cycleWon_) ++wins;
        }
    }
    if (lastMedal_ >= 0 && UserMenuData::CCoin < lastMedal_ && policy_.stake > 0) {
        const std::int64_t paid = lastMedal_ - UserMenuData::CCoin;
        drops += static_cast<int>(std::max<std::int64_t>(1, paid / policy_.stake));
    }
    lastMedal_ = UserMenuData::CCoin;
    if (dropperBase_ < 0 && DropperManager::instance)
        dropperBase_ = static_cast<int>(DropperManager::instance->gameObject().childCount());

    if (settled()) {
        if (settledSince_ < 0) settledSince_ = now();
    } else {
        settledSince_ = -1;
    }
}

// Nothing in motion that could still change a balance: the wheel idle with no request out,
// no medal on the field, no double-up running.
bool PlayDriver::settled() const {
    const WheelPnnel* wheel = WheelPnnel::instance;
    if (!wheel || wheel->nowSpinWheel || SocketGameClient::sendWaitTime) return false;
    if (ui_.shownPopup("W_UPChoiceMssBox") || ui_.shownPopup("WUPPopup")) return false;
    if (DropperManager::instance && dropperBase_ >= 0 &&
        static_cast<int>(DropperManager::instance->gameObject().childCount()) > dropperBase_)
        return false;
    return true;
}

std::string PlayDriver::describe() const {
    std::string s = leaving_ ? "leaving" : "playing";
    if (const WheelPnnel* wheel = WheelPnnel::instance) {
        s += wheel->nowSpinWheel ? "; wheel spinning, reels" : "; wheel idle";
        if (wheel->nowSpinWheel)
            for (const auto& w : wheel->wheelDb) s += " " + std::to_string(static_cast<int>(w.wheelSpinType));
        s += "; stopped " + std::to_string(wheel->sFinishCnt);
    } else {
        s += "; no wheel";
    }
    if (SocketGameClient::sendWaitTime) s += "; spin request out";
    if (DropperManager::instance && dropperBase_ >= 0)
        s += "; field objects " + std::to_string(static_cast<int>(DropperManager::instance->gameObject().childCount()) - dropperBase_);
    if (const RichForm* rich = RichForm::instance) {
        s += "; bonus state " + std::to_string(static_cast<int>(rich->richData.richSpinType));
        if (rich->cardWaiting()) s += ", card waiting";
    }
    for (const char* popup : {"W_UPChoiceMssBox", "WUPPopup", "MessageBox", "NetworkPopup"})
        if (ui_.shownPopup(popup)) s += std::string("; popup ") + popup;
    s += "; medal " + std::to_string(UserMenuData::CCoin) + ", spin " + std::to_string(UserMenuData::spinCount);
    return s;
}

bool PlayDriver::act() {
    if (ui_.shownPopup("NetworkPopup")) return false;  // reconnecting: wait
    if (engine::GameObject* close = ui_.activeObject("InGameTips")) {
        if (engine::GameObject* btn = close->find("Close")) return ui_.tap(*btn);
    }
    if (RichForm* rich = RichForm::instance; rich && rich->cardWaiting()) {
        engine::GameObject* card = rich->gameObject().findDeep("Card");
        return card && ui_.tap(*card);
    }
    if (ui_.shownPopup("W_UPChoiceMssBox")) return answerChoiceBox();
    if (ui_.shownPopup("WUPPopup")) return playDoubleUp();
    if (ui_.shownPopup("MessageBox")) return handleMessageBox();

    const std::int64_t cost = WheelPnnel::spinCost(UserMenuData::coinDropType);
    if (!leaving_) {
        if (spins >= policy_.spins) leaving_ = true;
        // No medal for a drop and no credit for a spin: nothing more can happen here.
        if (UserMenuData::CCoin < policy_.stake && UserMenuData::spinCount < cost && settledSince_ >= 0 &&
            now() - settledSince_ > 2.0) {
            outOfMedals = true;
            leaving_ = true;
        }
    }
    if (leaving_) return leaveWhenSettled();

    if (now() < nextDrop_ || UserMenuData::CCoin < policy_.stake) return false;
    // The wheel spins by itself while credit lasts: no medal once the credit in hand covers
    // the cycles still to play, so the session ends near the cycles asked for.
    const int remaining = policy_.spins - spins - (spinning_ ? 1 : 0);
    if (UserMenuData::spinCount >= cost * remaining) return false;
    engine::GameObject* field = ui_.activeObject("PlayField");
    if (!field || !ui_.tap(*field)) return false;
    nextDrop_ = now() + kDropGap;
    return true;
}

bool PlayDriver::answerChoiceBox() {
    callsThisWin_ = 0;
    callOut_ = false;
    takeSent_ = false;
    const char* button = policy_.gambleCalls > 0 ? "box/okBtn" : "box/cancelBtn";
    engine::GameObject* btn = ui_.inPopup("W_UPChoiceMssBox", button);
    return btn && ui_.tap(*btn);
}

// One double-up: call until the policy's count or a loss; take what stands after a win.
bool PlayDriver::playDoubleUp() {
    const std::string shown = labelText(ui_, "WUPPopup", "table/winLoseLabel");
    if (callOut_) {
        if (shown == Global::localize("WUP_WIN")) {
            ++gamblesWon;
            ++callsThisWin_;
            callOut_ = false;
        } else if (shown == Global::localize("WUP_LOSE")) {
            ++gamblesLost;
            callOut_ = false;
        }
        return false;
    }
    if (takeSent_) return false;  // the win is on its way to the balance
    if (ui_.inPopup("WUPPopup", "table/betBtn") && shown.empty()) {
        const char* call = (random_() & 1u) ? "table/betBtn/bigBtn" : "table/betBtn/smallBtn";
        engine::GameObject* btn = ui_.inPopup("WUPPopup", call);
        if (!btn || !ui_.tap(*btn)) return false;
        callOut_ = true;
        return true;
    }
    if (ui_.inPopup("WUPPopup", "table/playBtn")) {
        const bool again = callsThisWin_ < policy_.gambleCalls;
        engine::GameObject* btn = ui_.inPopup("WUPPopup", again ? "table/playBtn/wupBtn" : "table/playBtn/takeBtn");
        if (!btn || !ui_.tap(*btn)) return false;
        if (!again) takeSent_ = true;
        return true;
    }
    return false;
}

bool PlayDriver::handleMessageBox() {
    const std::string text = ui_.messageBoxText();
    if (text == Global::localize("GOTO_LOBBY")) {
        if (!leaving_) {
            engine::GameObject* cancel = ui_.messageBoxCancel();
            return cancel && ui_.tap(*cancel);
        }
        if (settledSince_ < 0 || now() - settledSince_ < kSettleSeconds) return false;
        engine::GameObject* ok = ui_.messageBoxOk();
        if (!ok) return false;
        const BotTotals seen{UserMenuData::CCoin, UserMenuData::spinCount, UserMenuData::GCoin};
        if (!ui_.tap(*ok)) return false;
        leftWith_ = seen;
        left_ = true;
        return true;
    }
    if (text == Global::localize("SERVER_DISCONNECT") || text == Global::localize("SAME_USER")) {
        trouble_ = "the client showed: " + text;
        return false;
    }
    // Anything else (a shop offer when the medals ran out, a notice): close it and leave.
    if (UserMenuData::CCoin < policy_.stake) {
        outOfMedals = true;
        leaving_ = true;
    }
    engine::GameObject* btn = ui_.messageBoxCancel();
    if (!btn) btn = ui_.messageBoxOk();
    return btn && ui_.tap(*btn);
}

bool PlayDriver::leaveWhenSettled() {
    if (settledSince_ < 0 || now() - settledSince_ < kSettleSeconds) return false;
    engine::GameObject* exit = ui_.activeObject("ExitBtn");
    if (!exit || !ui_.tap(*exit)) return false;
    nextAction_ = now() + 1.0;
    return true;
}
