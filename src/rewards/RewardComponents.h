#pragma once
// Registers the reward popups' components with the ComponentRegistry:
//   FreeChargePopup  "titleLabel", "freeBtnLabel", "freeAdsBtnLabel"
//   SpinPopup        "titleLabel", "freeSpinBtnLabel", "wheelRotator", "indicator",
//                    "swipeController", "spinPrizeList":[...] (by prize index)
//   WheelRotator     "indicator";  SpinIndicator "rotator", "contactDegrees"
//   SpinSwipeController (a widget: "size", "depth") "pingerObj", "freeSpinObj", "wheelRotator"
//   SpinHandleObject "prizeObject";  SpinPrizeObject "index", "uiText"
//   MissionPopup     "titleLabel", "missionItem", "loadingObj", "missSclView", "parentTrm"
//   MissionItem      "titleLabel", "descLabel", "xpLabel", "rewardBtnLabel", "rewardBtn"
void registerRewardComponents();
