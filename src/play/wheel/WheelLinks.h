#pragma once
// What the wheel and the double-up ask of the rest of the play scene (the controller's
// labels, the side menu, the rich bonus, the reel events, the games service). The play
// scene's default is PlayWheelLinks; tests install their own. Main thread only.

#include <cstdint>
#include <string>

namespace engine {
class GameObject;
}

class WheelLinks {
public:
    virtual ~WheelLinks() = default;

    // The play scene's G-Coin label object (Game.giftText), or nullptr.
    virtual engine::GameObject* giftTextObject() = 0;
    // Game.giftText shows `text` (already formatted).
    virtual void setGiftText(const std::string& text) = 0;
    // MenuForm.clickOpenMenu: slides the side menu.
    virtual void openSideMenu() = 0;

    // RichForm.startRichAni; false when there is no rich bonus in the scene (the wheel then
    // ends the cycle itself).
    virtual bool startRichAni(std::int64_t score, int richItem, int cardType, int cardNum, bool ok,
                              bool autoPlay) = 0;

    // EventManager.startEvent and EventManager.instance.evtspinIdx.
    // false when there is no event manager (the wheel then presents the result itself).
    virtual bool startEvent() = 0;
    virtual int evtspinIdx() const = 0;
    virtual void setEvtspinIdx(int reel) = 0;

    // GooglePlayManager.OnAddAchievement / OnAddLeaderBoard; both do nothing when the
    // games service is not there.
    virtual void addAchievement(const std::string& achiev, int percent) = 0;
    virtual void addLeaderBoard(std::int64_t value, bool medals) = 0;
};
