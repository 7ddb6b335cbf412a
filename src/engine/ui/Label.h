#pragma once
#include <string>
#include <vector>

#include "engine/anim/Fadeable.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/TextCache.h"
#include "engine/ui/Widget.h"

namespace engine {

// Text in a box. With a width set and `wrap` on, lines wrap to the box width; the text is
// aligned horizontally by style.align and centred vertically. Link markup
// "[url=ADDRESS]text[/url]" is drawn as links; linkAt() finds the one under a point.
class Label : public Cloneable<Label, Widget>, public Fadeable {
public:
    std::string text;
    TextStyle style;
    bool wrap = true;

    void draw(UiDrawContext& ctx, const DrawState& st) override;
    float alpha() const override { return color.a / 255.f; }
    void setAlpha(float a) override { color = Color{color.r, color.g, color.b, 255}.withAlpha(a); }

    // The address of the link under `world`, or "" (uses the layout of the last draw).
    std::string linkAt(Vec2 world) const;
    // Size of the text as last drawn, design pixels.
    Vec2 textSize() const { return {static_cast<float>(lastW_), static_cast<float>(lastH_)}; }

private:
    // text's top-left corner in local units for a text of w x h
    Vec2 textOrigin(int w, int h) const;
    int lastW_ = 0, lastH_ = 0;
    std::vector<TextLink> lastLinks_;
    TextCache::Memo textMemo_;
};

}  // namespace engine
