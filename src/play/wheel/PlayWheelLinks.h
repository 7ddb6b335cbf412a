#pragma once
// The wheel's links to the live play scene: Game, RichForm and EventManager through their
// instances. A missing piece makes its call do nothing (the wheel then falls back, see
// WheelLinks).

#include "play/wheel/WheelLinks.h"

class PlayWheelLinks : public WheelLinks {
public:
    engine::GameObject* giftTextObject() override;
    void setGiftText(const std::string& text) override;
    void openSideMenu() override;
    bool startRichAni(std::int64_t score, int richItem, int cardType, int cardNum, bool ok, bool autoPlay) override;
    bool startEvent() override;
    int evtspinIdx() const override;
    void setEvtspinIdx(int reel) override;
    void addAchievement(const std::string& achiev, int percent) override;
    void addLeaderBoard(std::int64_t value, bool medals) override;
};
