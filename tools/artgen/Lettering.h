#pragma once
// Text drawn into a canvas with a bundled system font (thread-safe; fonts are cached).
#include <string>

#include "Canvas.h"

namespace artgen {

struct TextStyle {
    float size = 32;
    Color fill{1, 1, 1, 1};
    Color outline{0, 0, 0, 0};  // alpha 0 = no outline
    float outlineWidth = 0;
    bool shadow = true;
    Paint gradient;  // optional: overrides fill, evaluated in canvas coordinates
};

class Lettering {
public:
    // Draws `text` centred on (cx, cy). Returns false when no font could be opened.
    static bool draw(Canvas& c, const std::string& text, float cx, float cy, const TextStyle& st);
    static void shutdown();
};

}  // namespace artgen
