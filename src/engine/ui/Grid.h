#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Vec.h"

namespace engine {

// Lays out the active children in rows of `columns` cells, left to right and top to bottom,
// the first cell centred at (cell.x / 2, -cell.y / 2) from the object's position.
class Grid : public Cloneable<Grid, Component> {
public:
    Vec2 cell{100, 100};
    int columns = 1;
    bool skipInactive = true;

    void start() override { reposition(); }
    void reposition();
    // Width and height the laid-out children cover.
    Vec2 extent() const;

private:
    int laidOut_ = 0;
};

}  // namespace engine
