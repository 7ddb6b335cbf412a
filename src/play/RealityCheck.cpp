/*
 * Moves between three states once a frame: counting, waiting for the wheel (pending_) and asking
 * the player (showing_). pausePlay leaves counting and holds the wheel's cycles, showDialog opens
 * the box, and keepPlaying releases the hold and sets the next due time. relinked steps back from
 * asking to waiting. The played time runs on in all three states, so waiting and reading the
 * dialog count as play.
 */
#include "play/RealityCheck.h"

#include <algorithm>
#include <cmath>

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/GameObject.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupManager.h"
#include "net/SocketGameClient.h"
#include "play/DropperManager.h"
#include "play/Game.h"
#include "play/RichForm.h"
#include "play/WheelPnnel.h"

RealityCheck* RealityCheck::instance = nullptr;

namespace {

std::string withValue(const char* key, const std::string& value) {
    return Global::formatText(Global::localize(key), {value});
}

bool shown(const char* popup) {
    PopupManager* popups = PopupManager::instance();
    engine::GameObject* go = popups ? popups->getPopup(popup) : nullptr;
    return go && go->activeInHierarchy();
}

// The sign is put on by hand and the magnitude formatted without it: -250 becomes "-" plus the
// text of 250, and zero gets no sign.
std::string signedNumber(std::int64_t v) {
    return (v > 0 ? "+" : v < 0 ? "-" : "") + Global::formatN0(v < 0 ? -v : v);
}

}  // namespace

// A stored value outside kChoices, such as 45, reads as 60, and so does a missing settings store.
int RealityCheck::intervalMinutes() {
    engine::SettingsStore* s = engine::Platform::currentSettings();
    const int stored = s ? s->getInt(kSettingKey, kDefaultMinutes) : kDefaultMinutes;
    return std::find(kChoices.begin(), kChoices.end(), stored) != kChoices.end() ? stored : kDefaultMinutes;
}

// A value outside kChoices is dropped. A check already scheduled keeps its time; the new interval
// is read when keepPlaying schedules the next one.
void RealityCheck::setIntervalMinutes(int minutes) {
    if (std::find(kChoices.begin(), kChoices.end(), minutes) == kChoices.end()) return;
    if (engine::SettingsStore* s = engine::Platform::currentSettings()) s->setInt(kSettingKey, minutes);
}

std::string RealityCheck::choiceText(int minutes) {
    return minutes == 0 ? Global::localize("REALITY_OFF") : withValue("REALITY_MINUTES", std::to_string(minutes));
}

void RealityCheck::awake() {
    // Made with the play scene, before its first answer: the balances known on arrival are
    // the baseline the answers are counted from.
    instance = this;
    totals.observe(UserMenuData::CCoin, UserMenuData::GCoin);
    // 15 minutes gives 900 seconds; "off" gives 0, which update takes as no check at all.
    nextCheck_ = intervalMinutes() * 60.0;
}

void RealityCheck::onDestroy() {
    if (instance == this) instance = nullptr;
}

void RealityCheck::update() {
    played_ += engine().time().unscaledDeltaTime();
    if (showing_) {
        // Closed another way (the back key, another message reusing the box): play on.
        if (!shown("MessageBox")) keepPlaying();
        return;
    }
    if (nextCheck_ <= 0) return;
    // No return after pausing: with the wheel already at rest, the dialog opens in this same
    // frame.
    if (!pending_ && played_ >= nextCheck_) pausePlay();
    if (!pending_) return;
    // The dialog waits for the wheel's cycle to end: no spin out, no reel turning, no gamble,
    // no bonus.
    const WheelPnnel* wheel = WheelPnnel::instance;
    const RichForm* rich = RichForm::instance;
    const bool wheelBusy = (wheel && (wheel->nowSpinWheel || SocketGameClient::sendWaitTime)) ||
                           (rich && rich->richData.richSpinType != Global::RICH_STATUS::RICH_STOP);
    if (!wheelBusy && !shown("W_UPChoiceMssBox") && !shown("WUPPopup")) showDialog();
}

void RealityCheck::pausePlay() {
    pending_ = true;
    // The dropper stops at once, while the wheel is merely held so that its running cycle can end;
    // its own auto play is switched off in showDialog.
    if (DropperManager* dropper = DropperManager::instance; dropper && dropper->autoPlay) dropper->stopAutoPlay();
    if (WheelPnnel* wheel = WheelPnnel::instance) wheel->holdCycles = true;
}

std::string RealityCheck::summary() const {
    const long minutes = std::lround(played_ / 60.0);
    std::string text = Global::localize("REALITY_TITLE");
    // At least one minute is shown, because choiceText(0) would give the "off" text: 20 seconds
    // round to 0 and show as 1, 90 seconds show as 2.
    text += "\n" + withValue("REALITY_PLAYED", choiceText(static_cast<int>(std::max(1L, minutes))));
    text += "\n" + withValue("REALITY_DROPPED", Global::formatN0(totals.medalsDropped));
    text += "\n" + withValue("REALITY_WON", Global::formatN0(totals.medalsWon));
    text += "\n" + withValue("REALITY_GCOIN", Global::formatN0(totals.gcoinWon));
    text += "\n" + withValue("REALITY_NET", signedNumber(totals.net()));
    return text;
}

void RealityCheck::showDialog() {
    pending_ = false;
    WheelPnnel* wheel = WheelPnnel::instance;
    if (wheel && wheel->autoPlay) wheel->stopAutoPlay();
    auto* popups = PopupManager::instance();
    engine::GameObject* go = popups ? popups->showPopup("MessageBox") : nullptr;
    auto* box = go ? go->getComponent<MessageBox>() : nullptr;
    if (!box) {  // no dialog to show: play on rather than stay paused
        keepPlaying();
        return;
    }
    showing_ = true;
    box->initMessageBox(summary(), Global::localize("REALITY_KEEP"), Global::localize("REALITY_LOBBY"));
    box->onOk += [this] { keepPlaying(); };
    box->onCancel += [this] {
        // Cleared here so that update does not take the closed box for a choice to keep playing.
        showing_ = false;
        if (Game::instance) Game::instance->gotoLobby();
    };
}

void RealityCheck::relinked() {
    if (!showing_) return;
    // Must happen before the next update, which would find the box hidden and call keepPlaying.
    showing_ = false;
    pending_ = true;
}

void RealityCheck::keepPlaying() {
    showing_ = false;
    // Counted from the moment of the answer, not from when the check fell due: due at 900 and
    // answered at 930 with 15 minutes gives 1830.
    nextCheck_ = played_ + intervalMinutes() * 60.0;
    // With the interval off, the sum above equals played_, which would bring the next check up at
    // once.
    if (intervalMinutes() == 0) nextCheck_ = 0;
    if (WheelPnnel* wheel = WheelPnnel::instance) wheel->holdCycles = false;
}
