#pragma once
// Registers the template types of the slot wheel and the double-up: "WheelPnnel", "Reel",
// "ReelLine", "W_UPChoiceMssBox", "WUPPopup", "WUPEvent" and "WheelAnimator"
// ({"type":"WheelAnimator","kind":"reel|line|board|hit|coinrain","strip":"ReelSprite3"}: an
// Animator with the wheel's states; a "reel" or "hit" entry plays the frames of its strip,
// read through `strips`, and falls back to the plain states when the strip is missing).
// Call once at start-up, before templates are built.

#include "play/wheel/WheelStrips.h"

void registerWheelComponents(WheelStrips::Source strips = {});
