/*
 * Places child objects in rows and remembers how many it placed, so extent() describes the last
 * reposition() and not later changes to the children.
 */
#include "engine/ui/Grid.h"

#include <algorithm>

#include "engine/scene/GameObject.h"

namespace engine {

void Grid::reposition() {
    // Fewer than 1 column counts as 1, which keeps the division below from dividing by zero.
    const int cols = std::max(1, columns);
    int i = 0;
    for (auto& ch : gameObject().children()) {
        if (ch->isPendingDestroy() || (skipInactive && !ch->activeSelf())) continue;
        int col = i % cols, row = i / cols;
        Vec3 p = ch->transform().localPosition();
        ch->transform().setLocalPosition(cell.x * (col + 0.5f), -cell.y * (row + 0.5f), p.z);
        ++i;
    }
    laidOut_ = i;
}

Vec2 Grid::extent() const {
    const int cols = std::max(1, columns);
    // Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
    int rows = (laidOut_ + cols - 1) / cols;
    return {cell.x * std::min(laidOut_, cols), cell.y * rows};
}

}  // namespace engine
