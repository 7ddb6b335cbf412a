#pragma once
// The wait of a popup for its rewarded advert: starts the slot's load, then, stepped once a
// frame, shows the advert as soon as it has loaded, or gives up when the load fails or takes
// longer than GoogleAds::kLoadTimeout. Without an advert client it fails at once.

#include "rewards/ads/GoogleAds.h"

class AdWait {
public:
    enum class Step { IDLE, WAITING, SHOWN, FAILED };

    explicit AdWait(GoogleAds::Slot slot) : slot_(slot) {}

    // Starts loading; false (and nothing waits) when there is no advert client.
    bool start();
    bool waiting() const { return waiting_; }
    // One frame of the wait; SHOWN or FAILED end it.
    Step step(float dt);
    void cancel() { waiting_ = false; }

private:
    GoogleAds::Slot slot_;
    bool waiting_ = false;
    float elapsed_ = 0;
};
