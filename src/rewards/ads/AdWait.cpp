/*
 * Polls the advert client on each step, testing for a loaded advert before failure or timeout.
 */
#include "rewards/ads/AdWait.h"

bool AdWait::start() {
    if (!GoogleAds::instance) return false;
    GoogleAds::instance->load(slot_);
    waiting_ = true;
    elapsed_ = 0;
    return true;
}

AdWait::Step AdWait::step(float dt) {
    if (!waiting_) return Step::IDLE;
    GoogleAds* ads = GoogleAds::instance;
    if (ads && ads->isLoaded(slot_)) {
        waiting_ = false;
        ads->show(slot_);
        return Step::SHOWN;
    }
    elapsed_ += dt;
    // The limit is exclusive: at exactly 10 s the wait goes on.
    if (!ads || ads->loadFailed(slot_) || elapsed_ > GoogleAds::kLoadTimeout) {
        waiting_ = false;
        return Step::FAILED;
    }
    return Step::WAITING;
}
