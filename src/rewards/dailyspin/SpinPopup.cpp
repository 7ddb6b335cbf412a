/*
 * Shows the daily wheel, fills in its texts and runs the wait for a rewarded advert. Showing the
 * popup resets the rotator and the pointer's contacts; after that, update steps the advert wait
 * each frame. adView is true while an advert is awaited and blocks both buttons. The end of the
 * wait does not grant a spin: that comes through the updateSpinPopup handler, which passes it to
 * the swipe controller.
 */
#include "rewards/dailyspin/SpinPopup.h"

#include "core/Global.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Label.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"
#include "rewards/dailyspin/SpinIndicator.h"
#include "rewards/dailyspin/SpinPrizeObject.h"
#include "rewards/dailyspin/SpinSwipeController.h"
#include "rewards/dailyspin/WheelRotator.h"

std::string SpinPopup::prizeLabel(int index) {
    struct Prize {
        const char* amount;  // nullptr: "next again"
        const char* word;
    };
    // Entries stand in segment order. Segments 0 and 6 have no amount, and WheelRotator::stop
    // tests the same two numbers, so a change of layout must be made in both places. Segment 1
    // reads "1000", a line break, then the localized word.
    static const Prize prizes[WheelRotator::kSegments] = {
        {nullptr, nullptr},           {"1000", "GIFT_TYPE_CREDIT"}, {"2000", "GIFT_TYPE_CREDIT"}, {"1000", "GIFT_TYPE_CREDIT"},
        {"3000", "GIFT_TYPE_CREDIT"}, {"5000", "GIFT_TYPE_CREDIT"}, {nullptr, nullptr},           {"3000", "GIFT_TYPE_CREDIT"},
        {"1000", "GIFT_TYPE_GIFT"},   {"2000", "GIFT_TYPE_CREDIT"},
    };
    if (index < 0 || index >= WheelRotator::kSegments) return {};
    const Prize& p = prizes[index];
    if (!p.amount) return Global::localize("NEXT_AGAIN");
    return std::string(p.amount) + "\n" + Global::localize(p.word);
}

void SpinPopup::awake() {
    registerHandler("clickClose", [this] { clickClose(); });
    registerHandler("clickAdFreeSpin", [this] { clickAdFreeSpin(); });
    registerHandler("updateSpinPopup", [this] { updateSpinPopup(); });
}

void SpinPopup::onEnable() {
    if (titleLabel) titleLabel->text = Global::localize("LOBBY_DAILY_SPIN");
    if (freeSpinBtnLabel) freeSpinBtnLabel->text = Global::localize("FREE_CREDIT");
    for (std::size_t i = 0; i < spinPrizeList.size() && i < WheelRotator::kSegments; ++i)
        if (spinPrizeList[i]) spinPrizeList[i]->setText(prizeLabel(static_cast<int>(i)));
    adView = false;
    if (wheelRotator) wheelRotator->initSpinWheel();
    // A pin left under the pointer by the last spin must count as a new contact, or its next start
    // would go unreported.
    if (indicator) indicator->resetContacts();
}

void SpinPopup::onDisable() {
    // Ends the wait with the popup and frees both buttons for the next showing; onEnable puts the
    // button's caption back.
    adWait_.cancel();
    adView = false;
}

void SpinPopup::update() {
    switch (adWait_.step(engine().time().deltaTime())) {
    case AdWait::Step::SHOWN:
        adView = false;
        if (freeSpinBtnLabel) freeSpinBtnLabel->text = Global::localize("FREE_CREDIT");
        break;
    case AdWait::Step::FAILED:
        adView = false;
        if (freeSpinBtnLabel) freeSpinBtnLabel->text = Global::localize("FREE_CREDIT");
        LobbyDialogs::box("AD_NOT_READY", "OK");
        break;
    default: break;
    }
}

void SpinPopup::clickClose() {
    if (adView) return;
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("SpinPopup");
}

void SpinPopup::clickAdFreeSpin() {
    if (adView) return;
    PopupManager::playButtonSound();
    if (!adWait_.start()) return;
    // Set after start() has succeeded: if it were set for a wait that never began, clickClose
    // would keep refusing.
    adView = true;
    if (freeSpinBtnLabel) freeSpinBtnLabel->text = Global::localize("WAIT");
}

void SpinPopup::updateSpinPopup() {
    if (swipeController) swipeController->canSpin();
}

void SpinPopup::remap(const engine::CloneMap& map) {
    map.fix(titleLabel);
    map.fix(freeSpinBtnLabel);
    map.fix(wheelRotator);
    map.fix(indicator);
    map.fix(swipeController);
    // The loop takes each pointer by reference so that the list's own entries are replaced, not
    // copies.
    for (auto*& p : spinPrizeList) map.fix(p);
}
