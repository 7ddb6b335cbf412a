#pragma once
#include <string>
#include <vector>

#include "engine/anim/Fadeable.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/TextCache.h"
#include "engine/ui/Widget.h"

namespace engine {

// Text in a box. With a width set and `wrap` on, lines wrap to the box width (two or three
// lines of even length); the text is aligned horizontally by style.align and centred
// vertically. A text that does not fit its box shrinks (fit Shrink, down to kMinFitScale
// of its size); fit ScrollEnd keeps one line and shows its end (input fields). Link markup
// "[url=ADDRESS]text[/url]" is drawn as links; linkAt() finds the one under a point.
class Label : public Cloneable<Label, Widget>, public Fadeable {
public:
    enum class Fit { Shrink, None, ScrollEnd };
    static constexpr float kMinFitScale = 0.5f;
    // A wrapping text that fits one line at this much of its size or more takes one line.
    static constexpr float kOneLineScale = 0.8f;

    std::string text;
    TextStyle style;
    bool wrap = true;
    Fit fit = Fit::Shrink;

    void draw(UiDrawContext& ctx, const DrawState& st) override;
    float alpha() const override { return color.a / 255.f; }
    void setAlpha(float a) override { color = Color{color.r, color.g, color.b, 255}.withAlpha(a); }

    // The address of the link under `world`, or "" (uses the layout of the last draw).
    std::string linkAt(Vec2 world) const;
    // Size of the text as last drawn, design pixels.
    Vec2 textSize() const { return {static_cast<float>(lastW_), static_cast<float>(lastH_)}; }
    // The style the text is drawn with in its box: wrap width, balance and a fitted size
    // (measured with `renderer`, remembered until the text, style or box change).
    TextStyle fittedStyle(TextRenderer& renderer);

private:
    // text's top-left corner in local units for a text of w x h
    Vec2 textOrigin(int w, int h) const;
    int lastW_ = 0, lastH_ = 0;
    struct FitInputs {
        int size = 0, outline = 0;
        bool bold = false, wrap = false;
        float boxW = -1, boxH = -1;
        bool operator==(const FitInputs&) const = default;
    };
    FitInputs fitInputs_;
    std::string fitText_;
    int fitSize_ = 0;
    std::vector<TextLink> lastLinks_;
    TextCache::Memo textMemo_;
};

// Sets the text of `label` when there is one (template lookups may find none) and it differs.
inline void setLabelText(Label* label, const std::string& text) {
    if (label && label->text != text) label->text = text;
}

}  // namespace engine
