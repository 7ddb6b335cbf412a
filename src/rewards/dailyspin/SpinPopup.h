#pragma once
// "SpinPopup": the lobby's daily prize wheel. Its labels are set when it is shown; the
// swipe, the turn and the pointer do the rest. The advert spin button waits for a
// rewarded advert, whose reward the lobby claims ("ADFreeDailySpin.php") when focus
// returns, which then makes a spin available again (`updateSpinPopup`). Main thread only.

#include <vector>

#include "engine/scene/Component.h"
#include "rewards/ads/AdWait.h"

namespace engine {
class Label;
}
class SpinIndicator;
class SpinPrizeObject;
class SpinSwipeController;
class WheelRotator;

class SpinPopup : public engine::Cloneable<SpinPopup> {
public:
    engine::Label* titleLabel = nullptr;
    engine::Label* freeSpinBtnLabel = nullptr;
    WheelRotator* wheelRotator = nullptr;
    SpinIndicator* indicator = nullptr;
    SpinSwipeController* swipeController = nullptr;
    std::vector<SpinPrizeObject*> spinPrizeList;
    bool adView = false;

    // The label of prize segment `index` (0..9).
    static std::string prizeLabel(int index);

    void clickClose();
    void clickAdFreeSpin();
    void updateSpinPopup();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void remap(const engine::CloneMap& map) override;

private:
    AdWait adWait_{GoogleAds::Slot::FREE_SPIN};
};
