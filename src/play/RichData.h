#pragma once
// State of one rich bonus run; owned by RichForm.
#include <cstdint>

#include "core/Global.h"

struct RichData {
    Global::RICH_STATUS richSpinType = Global::RICH_STATUS::RICH_STOP;
    Global::RICH_STOP_TYPE nStopType = Global::RICH_STOP_TYPE::RICH_NORMAL;  // drawn per bonus, 0..3
    float rSpeed = 0;    // x displacement of every strip item this frame
    float aniSpeed = 0;  // how fast the cover animation slows down
    float moveTimer = 0; // seconds left in the timed states
    std::int32_t stop = 0;  // strip item to stop on
    Global::COLLECT_TYPE type = Global::COLLECT_TYPE::NONE;  // recorded only
    std::int64_t score = 0;                                   // recorded only
    bool jokerCheck = false;  // the bonus pays a card
    bool decStop = false;     // the final approach has begun
    bool autoPlay = false;    // auto play was on when the bonus started
};
