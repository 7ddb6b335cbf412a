#pragma once
// The reality check of a room: once the interval chosen in the settings ("REALITY_CHECK",
// minutes, 0 = off, 60 when never chosen) has passed, the dropper's auto play stops, the
// wheel finishes the cycle it is in and starts no other, and a dialog shows the time played
// and the session's totals with "Keep playing" (auto play stays off; the next check comes
// one interval later) and "Back to lobby". Time counts on the engine's unscaled clock.
// Lives on the play scene's controller object; main thread only.

#include <array>
#include <string>

#include "engine/scene/Component.h"
#include "play/SessionTotals.h"

class RealityCheck : public engine::Cloneable<RealityCheck> {
public:
    static RealityCheck* instance;
    static constexpr const char* kSettingKey = "REALITY_CHECK";
    static constexpr int kDefaultMinutes = 60;
    static constexpr std::array<int, 4> kChoices{0, 15, 30, 60};

    // The stored interval in minutes (one of kChoices).
    static int intervalMinutes();
    static void setIntervalMinutes(int minutes);
    // "Off" or "{0} min", localised.
    static std::string choiceText(int minutes);

    SessionTotals totals;

    double playedSeconds() const { return played_; }
    bool pausing() const { return pending_ || showing_; }
    // The dialog's text (also what the box shows).
    std::string summary() const;
    // Brings the check forward to now (dev runs and screenshots).
    void checkNow() { nextCheck_ = played_ > 0 ? played_ : 1e-9; }
    // The game link came back and the reconnect closed every popup: the player never answered
    // an open dialog, so it shows again once the wheel is at rest.
    void relinked();

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void pausePlay();
    void showDialog();
    void keepPlaying();

    double played_ = 0;
    double nextCheck_ = 0;  // seconds of play at which the next check falls; 0 = off
    bool pending_ = false;  // waiting for the wheel to finish its cycle
    bool showing_ = false;
};
