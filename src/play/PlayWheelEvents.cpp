/*
 * Looks up WheelPnnel::instance anew on each call instead of keeping a pointer, so this object may
 * be made before the wheel and outlive it. Without a wheel, reads answer 0 and changes do nothing.
 */
#include "play/PlayWheelEvents.h"

#include "core/Log.h"
#include "play/EventWheel.h"
#include "play/WheelPnnel.h"

namespace {

// Forwards to the slot wheel of the running play scene; without one the calls only log.
class PlayWheelEvents final : public EventWheel {
public:
    std::int32_t evtChgOpt() const override { return w() ? w()->wheelResult.evtChgOpt : 0; }
    std::int32_t scoreLine(int row) const override {
        // The range is checked before the array is indexed: row -1 or 3 answers 0, just like a
        // missing wheel.
        return w() && row >= 0 && row < 3 ? w()->wheelResult.scoreLine[row] : 0;
    }
    void clearEvtChgInfo() override {
        if (w()) w()->wheelResult.evtChgInfo = -1;
    }
    void wheelStartOne(int reel) override {
        if (w()) w()->wheelStartOne(reel);
        else BW_LOG_DEBUG("wheelStartOne ", reel, ": no wheel");
    }
    void changeWheelOriginImg() override {
        if (w()) w()->changeWheelOriginImg();
    }
    void wheelEnd() override {
        if (w()) w()->wheelEnd();
        else BW_LOG_DEBUG("wheelEnd: no wheel");
    }

private:
    static WheelPnnel* w() { return WheelPnnel::instance; }
};

}  // namespace

std::unique_ptr<EventWheel> makePlayWheelEvents() { return std::make_unique<PlayWheelEvents>(); }
