#pragma once
// What the reel events need from the slot wheel. EventManager forwards to
// WheelPnnel::instance by default; tests put a recording stand-in in its place.
#include <cstdint>

class EventWheel {
public:
    virtual ~EventWheel() = default;
    // WheelResult.evtChgOpt of the spin in flight.
    virtual std::int32_t evtChgOpt() const = 0;
    // WheelResult.scoreLine[row] (rows 0..2: upper, centre, lower).
    virtual std::int32_t scoreLine(int row) const = 0;
    // WheelResult.evtChgInfo = -1: the re-spun reel gets its true pictures.
    virtual void clearEvtChgInfo() = 0;
    // Re-spins reel `reel` to the same stop.
    virtual void wheelStartOne(int reel) = 0;
    virtual void changeWheelOriginImg() = 0;
    virtual void wheelEnd() = 0;
};
