/*
 * Binds the two handlers by name in awake, so the names must match the animations' events; the end
 * of a line's animation is passed to the wheel with lineIndex.
 */
#include "play/ReelLine.h"

#include "engine/scene/GameObject.h"
#include "play/WheelPnnel.h"

void ReelLine::awake() {
    registerHandler("finishScoreLineOneAni", [this] { finishScoreLineOneAni(); });
    registerHandler("hideScoreLineOneAni", [this] { hideScoreLineOneAni(); });
}

void ReelLine::finishScoreLineOneAni() {
    if (WheelPnnel::instance) WheelPnnel::instance->lineScoreAni(lineIndex);
}

void ReelLine::hideScoreLineOneAni() { gameObject().setActive(false); }
