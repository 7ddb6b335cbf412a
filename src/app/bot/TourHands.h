#pragma once
// What every lobby tour does with its hands: tap a widget of a shown popup or of the lobby
// (retrying while it fades in or sits behind a closing popup), open a popup from its lobby
// button, answer a message box, close a popup. Each action waits through the tour's Wait,
// which the bot backs with its step runner and the tests with their frame loop.

#include <functional>
#include <string>

#include "app/bot/StepRunner.h"

class UiDriver;

namespace engine {
class GameObject;
}

class TourHands {
public:
    // Waits until `done` holds, for at most `seconds`; false when it did not (or a step
    // failed earlier).
    using Wait = std::function<bool(const std::string& step, double seconds, const std::function<bool()>& done)>;

    static constexpr double kTapSeconds = 5;
    static constexpr double kAnswerSeconds = StepRunner::kAnswerSeconds;

    TourHands(UiDriver& ui, Wait wait) : ui_(ui), wait_(std::move(wait)) {}

    // Text of the last message box a step closed ("" when none).
    const std::string& lastBox() const { return lastBox_; }

protected:
    bool tapIn(const std::string& step, const std::string& popup, const std::string& path);
    // Taps `object` once it is shown, scrolling its list to it first.
    bool tapObject(const std::string& step, engine::GameObject* object);
    // Scrolls the list holding `object` (if any) so that its row sits in the middle of the view.
    void reveal(engine::GameObject& object);
    // Taps the affirmative button of the next message box; its text goes to lastBox().
    bool confirm(const std::string& step);
    bool openPopup(const std::string& step, const std::string& popup, const std::string& lobbyButton);
    // Taps the popup's "box/closeBtn" and waits for it to go (true at once when it is not shown).
    bool closePopup(const std::string& step, const std::string& popup);
    // No busy box over the lobby.
    bool idle() const;

    UiDriver& ui_;
    Wait wait_;
    std::string lastBox_;
};
