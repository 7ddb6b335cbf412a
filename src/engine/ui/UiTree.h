#pragma once
#include <vector>

#include "engine/ui/Widget.h"

namespace engine {

class GameObject;

// One widget in draw order, with what it inherits from its ancestors.
struct UiItem {
    Widget* widget = nullptr;
    DrawState state;
    long long panelDepth = 0;
    int depth = 0;  // the widget's own depth
    int order = 0;  // hierarchy order of the walk
};

// Collects the enabled widgets of the active objects under `roots` (in that order) and sorts
// them back to front: by summed panel depth, then widget depth, then hierarchy order. The
// same order drives drawing and, reversed, pointer hit tests.
std::vector<UiItem> collectUi(const std::vector<GameObject*>& roots);
// The same into `out` (replaced), reusing its storage from frame to frame (it may hold up
// to twice the widgets' count).
void collectUi(const std::vector<GameObject*>& roots, std::vector<UiItem>& out);

}  // namespace engine
