/*
 * Offers the choice between gambling and taking a win. The caller fills onOk and onCancel before
 * showing the box, and both buttons meet in press, which runs the chosen event, empties both and
 * hides the box.
 */
#include "play/W_UPChoiceMssBox.h"

#include "core/Global.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "lobby/PopupManager.h"

void W_UPChoiceMssBox::awake() {
    registerHandler("okClick", [this] { okClick(); });
    registerHandler("cancelClick", [this] { cancelClick(); });
}

void W_UPChoiceMssBox::initWUPBox() {
    if (okBtnText) okBtnText->text = Global::localize("WUP_PLAY");
    if (cancelBtnText) cancelBtnText->text = Global::localize("WUP_TAKE");
}

// The localised text is itself a format whose slot 0 receives the grouped amount.
void W_UPChoiceMssBox::setWin(std::int64_t win) {
    if (winText) winText->text = Global::formatText(Global::localize("WUP_CHOICE_WIN"), {Global::formatN0(win)});
    if (mssText) mssText->text = Global::localize("WUP_CHOICE_MSS");
}

void W_UPChoiceMssBox::okClick() { press(true); }
void W_UPChoiceMssBox::cancelClick() { press(false); }

void W_UPChoiceMssBox::press(bool ok) {
    PopupManager::playButtonSound();
    // Take the handlers out first: each runs once, whatever it does to the box.
    const bool any = !(ok ? onOk : onCancel).empty();
    if (any) (ok ? onOk : onCancel).invoke();
    // The event not chosen is emptied too, or its handlers would still be there at the next
    // showing.
    onOk.clear();
    onCancel.clear();
    // Only the box the manager holds under this name is hidden through it.
    if (auto* popups = PopupManager::instance(); popups && popups->getPopup("W_UPChoiceMssBox") == &gameObject())
        popups->hidePopup("W_UPChoiceMssBox");
    else
        gameObject().setActive(false);
}

void W_UPChoiceMssBox::remap(const engine::CloneMap& map) {
    okBtnText = map.map(okBtnText);
    cancelBtnText = map.map(cancelBtnText);
    winText = map.map(winText);
    mssText = map.map(mssText);
}
