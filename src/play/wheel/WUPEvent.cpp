/*
 * Registers its handler by event name on waking, then forwards the event to an existing popup.
 */
#include "play/wheel/WUPEvent.h"

#include "play/WUPPopup.h"

void WUPEvent::awake() { registerHandler("finishDropCoinAni", [this] { finishDropCoinAni(); }); }

void WUPEvent::finishDropCoinAni() {
    if (WUPPopup* popup = WUPPopup::find(false)) popup->allWinDirectFinish();
}
