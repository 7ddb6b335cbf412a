/*
 * Plays the queued texts as a small state machine stepped by update(), with runType going 0, 1, 2,
 * 3, 4 and back to 0. The fades own states 1 and 4: update() waits in them until the tween's
 * completion callback sets the next state. An empty queue keeps update() from doing anything.
 */
#include "lobby/AlramNotice.h"

#include "engine/anim/Tween.h"
#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"

void AlramNotice::showText(int index) {
    if (alramLabel && index >= 0 && index < static_cast<int>(alramStringData.size()))
        alramLabel->text = alramStringData[index];
}

void AlramNotice::fadeTo(float alpha, int runTypeWhenDone) {
    if (!mainpanel) {
        // With no panel to fade, the next state is entered at once.
        runType = runTypeWhenDone;
        return;
    }
    engine().tweens()
        .fade(mainpanel->gameObject(), *mainpanel, alpha, 1.0f)
        .onComplete([this, runTypeWhenDone] {
            // Set before setActive(false), so an onDisable() that follows finds state 0 and has no
            // fade to undo.
            runType = runTypeWhenDone;
            if (runTypeWhenDone == 2) waitTime = 3;
            if (runTypeWhenDone == 0) {
                alramStringData.clear();
                gameObject().setActive(false);
            }
        });
}

void AlramNotice::update() {
    if (alramStringData.empty()) return;
    switch (runType) {
    case 0:
        strIdx = 0;
        showText(0);
        // Must come before fadeTo(), which without a panel sets state 2 directly and would
        // otherwise be overwritten.
        runType = 1;
        fadeTo(1, 2);
        break;
    case 2:
        waitTime -= engine().time().smoothDeltaTime();
        if (waitTime <= 0) {
            ++strIdx;
            // With two texts, the first expiry shows index 1 and the second reaches index 2, the
            // queue's size, and starts the fade-out.
            if (strIdx < static_cast<int>(alramStringData.size())) showText(strIdx);
            else runType = 3;
            waitTime = 3;
        }
        break;
    case 3:
        runType = 4;
        fadeTo(0, 0);
        break;
    default:
        break;  // a fade is running
    }
}

void AlramNotice::onDisable() {
    // A band hidden mid-fade loses its tween; start over from idle next time.
    if (runType == 1 || runType == 4) {
        if (mainpanel && engine::Engine::current()) engine().tweens().killAll(mainpanel->gameObject());
        // A cut fade-out has already shown its texts, so they are dropped; a cut fade-in keeps
        // them and replays from the first.
        if (runType == 4) alramStringData.clear();
        runType = 0;
    }
}

void AlramNotice::remap(const engine::CloneMap& map) {
    mainpanel = map.map(mainpanel);
    alramLabel = map.map(alramLabel);
}
