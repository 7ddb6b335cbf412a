#pragma once
#include <string>

#include "engine/anim/Fadeable.h"
#include "engine/render/Shapes.h"
#include "engine/ui/UiDrawContext.h"
#include "engine/ui/Widget.h"

namespace engine {

// A picture by resource path, tinted by `color`. When the picture is missing (or none is
// set) and `shape` is on, a rounded panel of `look` is drawn instead, so windows keep their
// form before the art exists. Horizontal strips pick a cell with frame/frameCount.
class Sprite : public Cloneable<Sprite, Widget>, public Fadeable, public Animatable {
public:
    std::string image;       // "Texture/Popup/box"
    bool shape = true;       // draw `look` when there is no picture
    PanelLook look;
    int frame = 0;           // cell of a horizontal strip
    int frameCount = 1;
    float fillAmount = 1;    // 0..1, fills from the left (progress bars)

    void draw(UiDrawContext& ctx, const DrawState& st) override;
    float alpha() const override { return color.a / 255.f; }
    void setAlpha(float a) override { color = Color{color.r, color.g, color.b, 255}.withAlpha(a); }
    // "frame" (cell index) and "fill" for animator tracks.
    bool setAnimatedProperty(std::string_view property, float value) override;

private:
    ImageMemo imageMemo_;
    PanelMemo panelMemo_;
};

// A picture set at run time from bytes (downloaded pictures) or a file.
class UITexture : public Cloneable<UITexture, Widget> {
public:
    // Decodes PNG/JPEG bytes; false (picture unchanged) when they do not decode.
    bool setImageBytes(const std::string& bytes);
    void setImageFile(std::string file) { file_ = std::move(file); pending_.clear(); key_.clear(); }
    bool hasImage() const { return !file_.empty() || !pending_.empty() || !key_.empty(); }
    // Shows the same picture as `other` (nothing when it has none).
    void copyImageFrom(const UITexture& other) { file_ = other.file_; pending_ = other.pending_; key_ = other.key_; }
    void clearImage() { file_.clear(); pending_.clear(); key_.clear(); }

    void draw(UiDrawContext& ctx, const DrawState& st) override;

private:
    std::string file_;
    std::string pending_;  // bytes waiting for the first draw
    std::string key_;
    ImageMemo fileMemo_;
};

}  // namespace engine
