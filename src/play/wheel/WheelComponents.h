#pragma once
// Registers the template types of the slot wheel and the double-up: "WheelPnnel", "Reel",
// "ReelLine", "W_UPChoiceMssBox", "WUPPopup", "WUPEvent" and "WheelAnimator"
// ({"type":"WheelAnimator","kind":"reel|line|board|hit|coinrain"}: an Animator with the
// wheel's states). Call once at start-up, before templates are built.

void registerWheelComponents();
