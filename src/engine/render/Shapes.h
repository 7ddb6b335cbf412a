#pragma once
#include "engine/render/TextRenderer.h"

namespace engine {

// Procedural pictures for widgets that have no image: anti-aliased rounded rectangles with a
// vertical gradient fill and a border. The result is an RGBA32 surface owned by the caller.
struct PanelLook {
    Color top{20, 70, 110, 235};
    Color bottom{10, 35, 70, 235};
    Color border{214, 170, 80, 255};
    int borderWidth = 4;
    int radius = 24;
    bool operator==(const PanelLook&) const = default;
};

SurfacePtr makeRoundedRect(int width, int height, const PanelLook& look);

}  // namespace engine
