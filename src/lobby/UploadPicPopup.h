#pragma once
#include <cstdint>
// The profile picture popup ("UploadPicPopup"): pick a picture (a path typed into the
// picker row, or a file dropped on the window), crop a square of it with the frame of
// `PicDrag`, and upload the 100 x 100 result as the player's picture. Main thread only.

#include <array>
#include <optional>
#include <string>

#include "engine/assets/Image.h"
#include "engine/scene/Component.h"
#include "lobby/PicDrag.h"

namespace engine {
class GameObject;
class InputField;
class Label;
class UITexture;
}  // namespace engine

class UploadPicPopup : public engine::Cloneable<UploadPicPopup> {
public:
    // The crop picture is at most this wide and high.
    static constexpr int kCropArea = 500;
    // The bands beside a picture whose shape is not the crop area's (opaque navy).
    static constexpr std::uint32_t kCropBackground = 0x0B2A5AFF;
    static constexpr int kMaxPickSide = 512;

    struct CropRect {
        int left = 0, top = 0, width = 0, height = 0;
    };
    // From the local positions of the top-left (x0, y0) and bottom-right (x3, y3) markers,
    // each cut toward zero; width and height are held inside the 500 x 500 area.
    static CropRect cropRect(float x0, float y0, float x3, float y3);

    engine::GameObject* choiceObj = nullptr;
    engine::GameObject* selectObj = nullptr;
    engine::GameObject* loadingObj = nullptr;
    engine::GameObject* pathObj = nullptr;         // the picker row (path field + open button)
    engine::InputField* pathInput = nullptr;
    engine::Label* galleryBtnLabel = nullptr;
    engine::Label* cameraBtnLabel = nullptr;
    engine::Label* cropBtnObj = nullptr;
    engine::Label* pathHintLabel = nullptr;
    engine::UITexture* copyImg = nullptr;
    engine::UITexture* userImg = nullptr;
    PicDrag* frameDrag = nullptr;                  // the frame's own handler (moveType 4)
    engine::Image selectTexture;
    engine::Image croppedTexture;
    // Top-left, top-right, bottom-left, bottom-right.
    std::array<engine::GameObject*, 4> cropPostionObj{};

    void GetImageFromGallery();
    void GetImageFromCamera();
    void submitPath();
    // Shows the crop panel for a picked picture file; false (nothing changes) when unreadable.
    bool openPicture(const std::string& path);
    void InitCrop(const engine::Image& source);
    void clickCrop();
    void finishUploadImg();
    void clickClose();
    // Puts the crop markers on the frame's handles (called by PicDrag after each step).
    void placeCropMarkers(const PicDrag::Frame& frame);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;

private:
    engine::Vec2 pictureSize() const;
    void unsubscribe();
};
