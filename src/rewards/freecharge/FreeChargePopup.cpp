/*
 * Runs a popup with two ways to get free coins: a timed free charge claimed from the server, and a
 * rewarded advert. The charge button checks balance and countdown locally, then sends a request
 * whose answer updates the shared UserMenuData and closes the popup. The advert button starts
 * adWait_, which update steps once a frame until it reports shown or failed; adShow marks that
 * wait and keeps the button's label from being overwritten.
 */
#include "rewards/freecharge/FreeChargePopup.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/time/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Label.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "play/Game.h"
#include "web/WebManager.h"

using nlohmann::json;

namespace {

// The comparison is strict, so a count equal to kAdLimit still offers an advert;
// freeAdChargeCredit applies the same test to the click.
std::string adButtonText() {
    return UserMenuData::adsCount > FreeChargePopup::kAdLimit
               ? Global::localize("NO_YET_ADSFREE")
               : Global::formatText(Global::localize("FREE_AD_BTN"), {Global::formatN0(Global::gFreeADCoin)});
}

}  // namespace

// Parts that are zero are left out: 3725 gives "1h 2m 5s", 65 gives "1m 5s", and 0 gives an empty
// string.
std::string FreeChargePopup::waitText(std::int64_t seconds) {
    const std::int64_t h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    std::string out;
    if (h > 0) out += std::to_string(h) + "h ";
    if (m > 0) out += std::to_string(m) + "m ";
    if (s > 0) out += std::to_string(s) + "s";
    return out;
}

void FreeChargePopup::awake() {
    registerHandler("freeChargeCredit", [this] { freeChargeCredit(); });
    registerHandler("freeAdChargeCredit", [this] { freeAdChargeCredit(); });
    registerHandler("clickCose", [this] { clickCose(); });
}

void FreeChargePopup::onEnable() {
    engine::setLabelText(titleLabel, Global::localize("FREECHARGE_TITLE"));
    engine::setLabelText(freeAdsBtnLabel, adButtonText());
    engine::setLabelText(freeBtnLabel, UserMenuData::chargeTime < 1
                              ? Global::formatText(Global::localize("FREE_BTN"), {Global::formatN0(Global::gFreeCoin)})
                              : std::string());
}

void FreeChargePopup::onDisable() {
    // Hiding the popup ends the wait for an advert.
    adWait_.cancel();
    // Left set, this flag would make freeAdChargeCredit ignore clicks after the popup is shown
    // again.
    adShow = false;
}

void FreeChargePopup::update() {
    // Rewritten each frame so that a changed adsCount shows at once, but not during a wait, when
    // the label must keep its "WAIT" text.
    if (!adShow) engine::setLabelText(freeAdsBtnLabel, adButtonText());
    if (UserMenuData::chargeTime > 0) engine::setLabelText(freeBtnLabel, waitText(UserMenuData::chargeTime));
    else if (!adShow && freeBtnLabel && freeBtnLabel->text.empty())
        engine::setLabelText(freeBtnLabel, Global::formatText(Global::localize("FREE_BTN"), {Global::formatN0(Global::gFreeCoin)}));
    switch (adWait_.step(engine().time().deltaTime())) {
    case AdWait::Step::SHOWN: adShow = false; break;
    case AdWait::Step::FAILED:
        adShow = false;
        LobbyDialogs::box("AD_NOT_READY", "OK");
        break;
    default: break;
    }
}

void FreeChargePopup::hide() {
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("FreeChargePopup");
}

void FreeChargePopup::freeChargeCredit() {
    PopupManager::playButtonSound();
    // Refused without asking the server when the balance has reached kBalanceBelow or the
    // countdown still runs.
    if (UserMenuData::CCoin >= kBalanceBelow || UserMenuData::chargeTime > 0) {
        hide();
        LobbyDialogs::box("NO_YET_FREE", "OK");
        return;
    }
    json keys{{"uniqid", std::to_string(UserMenuData::uniqId)}, {"loginkey", Global::gLoginKey}};
    startRoutine(WebManager::call(
        WebManager::WEB_API_FREECHARGE, keys,
        [this](const std::string& code, const json& answer) { onFreeChargeAnswer(code, answer); },
        WebManager::IGNORE_SAME_USER));
}

void FreeChargePopup::onFreeChargeAnswer(const std::string& code, const json& answer) {
    // An empty code leaves the popup open and changes nothing; any other code, even an unlisted
    // one, ends in hide().
    if (code.empty()) return;
    if (code == "S0") {
        // An answer without "medal" keeps the old balance, yet the countdown below still starts.
        if (auto m = AnswerValues::int64Of(answer, "medal")) UserMenuData::CCoin = *m;
        if (Menu::instance) Menu::instance->refreshBalances();
        if (Game::instance) Game::instance->setMedalText(Global::formatN0(UserMenuData::CCoin));
        GooglePlayManager::addLeaderBoard(UserMenuData::CCoin, true);
        UserMenuData::chargeTime = kWaitSeconds;
        LobbyDialogs::notice("FREECREDIT");
    } else if (code == "E10") {
        LobbyDialogs::box("NO_YET_FREE", "OK");
    } else if (code == "ES") {
        LobbyDialogs::sameUser();
    }
    hide();
}

void FreeChargePopup::freeAdChargeCredit() {
    if (UserMenuData::adsCount > kAdLimit) return;
    PopupManager::playButtonSound();
    if (adShow) return;  // an advert is already coming
    // With no advert client start() returns false, so adShow stays clear and the label never
    // sticks on "WAIT".
    if (!adWait_.start()) return;
    adShow = true;
    engine::setLabelText(freeAdsBtnLabel, Global::localize("WAIT"));
}

void FreeChargePopup::clickCose() {
    PopupManager::playButtonSound();
    hide();
}

// A new label pointer field needs its own line here, or a clone would keep the template's pointer.
void FreeChargePopup::remap(const engine::CloneMap& map) {
    map.fix(titleLabel);
    map.fix(freeBtnLabel);
    map.fix(freeAdsBtnLabel);
}
