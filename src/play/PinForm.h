#pragma once
// The pin board of the medal field: four staggered rows of pins. Rows 2 and 4 hold the even
// columns (0..12), rows 1 and 3 the odd ones (1..11); pinXpos/pinYpos give the world column
// x and row y that medal hops aim at. Main thread only.
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

class PinForm : public engine::Cloneable<PinForm> {
public:
    static PinForm* instance;
    static constexpr int kColumns = 13;
    static constexpr int kRows = 4;
    // World x of each column (even from row 2, odd from row 1); world y of each row's first pin.
    static std::vector<float> pinXpos;
    static float pinYpos[kRows];

    // Rows 1..4, top to bottom, each left to right.
    std::vector<engine::Transform*> pinLin1, pinLin2, pinLin3, pinLin4;
    // World y of the belts; set by the conveyor from its first belt.
    float beltPosY = 0;

    // Row index 0..3 of a pin tag ("PinLine1".."PinLine4"); 0 for any other tag.
    static int rowOfTag(std::string_view tag);
    // Column of a pin by name in a row of the given parity (rows 2 and 4 are "even").
    static int columnOf(std::string_view pinName, bool evenRow);

    // Fills pinXpos / pinYpos from the rows (also callable again after the board moved).
    void setupBoard();
    const std::vector<engine::Transform*>& row(int index) const;

    // Fills the board and sets instance when the board wakes, so the conveyor finds it on start.
    void awake() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;
};
