#pragma once
// Component of each of the three win-line objects over the wheel window. Its two handlers
// are called by the line's own animations (animation events).

#include "engine/scene/Component.h"

class ReelLine : public engine::Cloneable<ReelLine> {
public:
    int lineIndex = 0;  // 0 upper, 1 centre, 2 lower (index into WheelPnnel::lineAni)

    // End of "ScoreLine": the row stays lit ("ScoreLineAll").
    void finishScoreLineOneAni();
    // End of "ScoreLineHide": the line object goes away.
    void hideScoreLineOneAni();

    void awake() override;
};
