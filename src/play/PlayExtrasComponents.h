#pragma once
// Registers the rich bonus, reel event, preview creature and fish components with the
// ComponentRegistry so the play-scene sub-templates and the remote creature and fish
// templates can carry them. References are template paths ("@path" as everywhere):
//   RichForm      "richWheelForm", "richCoverAni", "richMainPanel", "ui2DSprite",
//                 "cardRewardAni", "cardRewardSpr"
//   EventManager  "eventThunder" (array), "eventSubMarine", "eventBoomMarine", "boomObject"
//   MarineMss     "boomObject", "missailObject" (array)     MarineBoom "boomObject" (array)
//   Plankton "plankObj", Hepari "hepariObject", Girl "girlItemObj", "girlFrontItemObj",
//   Shark "sharkItemObj", Dolphin "dolphinItemObj" (+ "brokenGlassObj"), all arrays of paths
//   Fish "fishAnimator"; YesiManager, FishManager, Lighting, DragonBlue, Dragon: no fields.
void registerPlayExtrasComponents();
