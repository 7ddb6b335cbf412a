/*
 * Lets the player pick a picture, crop it with a square frame and upload it as the profile
 * picture. A path from the picker or the input field reaches openPicture(), then InitCrop() fits
 * the picture to the widget and places the frame. Dragging moves the markers through
 * placeCropMarkers(), and clickCrop() reads two of them back to cut, scale and send the part.
 * finishUploadImg() runs on the upload's finish event and updates the menu. selectTexture holds
 * the picture being cropped, croppedTexture the part being sent.
 */
#include "lobby/UploadPicPopup.h"

#include <cmath>
#include <cstdlib>

#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "services/PictureOps.h"
#include "services/PicturePicker.h"
#include "web/WebManager.h"

namespace {


void showPart(engine::GameObject* o, bool on) {
    if (o) o->setActive(on);
}

// Bytes a UITexture can show for a decoded picture.
std::string displayBytes(const engine::Image& img) {
    // JPEG has no alpha channel; InitCrop() makes the source opaque before its pixels come here.
    std::vector<std::uint8_t> jpeg = img.encodeJpeg(92);
    return std::string(jpeg.begin(), jpeg.end());
}

}  // namespace

UploadPicPopup::CropRect UploadPicPopup::cropRect(float x0, float y0, float x3, float y3) {
    CropRect r;
    // Marker y values run negative downwards, so the absolute value turns them into distances from
    // the top edge. Corners (96.4, -96.4) and (408.2, -408.2) truncate to left 96, top 96, width
    // 312 and height 312.
    const int ix0 = std::abs(static_cast<int>(std::trunc(x0))), iy0 = std::abs(static_cast<int>(std::trunc(y0)));
    const int ix3 = std::abs(static_cast<int>(std::trunc(x3))), iy3 = std::abs(static_cast<int>(std::trunc(y3)));
    r.left = ix0;
    r.top = iy0;
    r.width = ix3 - ix0;
    r.height = iy3 - iy0;
    // A width or height that would pass the crop area is shortened, and the left and top edges
    // stay where they are.
    if (r.left + r.width > kCropArea) r.width = kCropArea - r.left;
    if (r.top + r.height > kCropArea) r.height = kCropArea - r.top;
    return r;
}

void UploadPicPopup::awake() {
    static const std::pair<const char*, void (UploadPicPopup::*)()> buttons[] = {
        {"GetImageFromGallery", &UploadPicPopup::GetImageFromGallery},
        {"GetImageFromCamera", &UploadPicPopup::GetImageFromCamera},
        {"submitPath", &UploadPicPopup::submitPath},
        {"clickCrop", &UploadPicPopup::clickCrop},
        {"clickClose", &UploadPicPopup::clickClose},
    };
    for (const auto& [name, fn] : buttons) registerHandler(name, [this, fn = fn] { (this->*fn)(); });
    // Submitting the field takes the same path as the "submitPath" button.
    if (pathInput) pathInput->onSubmit += [this](const std::string&) { submitPath(); };
}

void UploadPicPopup::onEnable() {
    // Each showing starts at the choice step, whatever step the popup was on when it was last
    // hidden.
    showPart(choiceObj, true);
    showPart(selectObj, false);
    showPart(loadingObj, false);
    showPart(pathObj, false);
    engine::setLabelText(galleryBtnLabel, Global::localize("CHOICE_PIC_GALLERY"));
    engine::setLabelText(cameraBtnLabel, Global::localize("CHOICE_PIC_CAMERA"));
    engine::setLabelText(cropBtnObj, Global::localize("CHOICE_PIC_CROP"));
    engine::setLabelText(pathHintLabel, Global::localize("PICK_PICTURE_HINT"));
    if (engine::GameObject* open = pathObj ? pathObj->findChild("openBtn") : nullptr)  // the template's "OK"
        if (engine::GameObject* label = open->findChild("label")) engine::setLabelText(label->getComponent<engine::Label>(), Global::localize("OK"));
}

void UploadPicPopup::onDisable() {
    PicturePicker& picker = PicturePicker::of(engine());
    // A pick still waiting is ended with the popup, so its answer cannot open a picture in a
    // hidden one.
    if (picker.picking()) picker.cancel();
}

void UploadPicPopup::onDestroy() { unsubscribe(); }

void UploadPicPopup::GetImageFromGallery() {
    PopupManager::playButtonSound();
    showPart(pathObj, true);
    if (pathInput) pathInput->setText("");
    // The answer is the path of a picture; nothing on cancel.
    PicturePicker::of(engine()).pick([this, life = gameObject().lifetime()](std::optional<std::string> path) {
        if (life.expired() || !path) return;
        if (!openPicture(*path)) LobbyDialogs::notice("PICTURE_UNREADABLE");
    });
}

void UploadPicPopup::GetImageFromCamera() {
    PopupManager::playButtonSound();
    if (!PicturePicker::hasCamera()) LobbyDialogs::notice("NO_CAMERA");
}

void UploadPicPopup::submitPath() {
    if (!pathInput) return;
    // Read the path before a new pick starts: starting one empties the field.
    std::string path = pathInput->text();
    PicturePicker& picker = PicturePicker::of(engine());
    // choosePath() answers a running pick, so one is started first when none is open, for example
    // after an earlier path could not be read.
    if (!picker.picking()) GetImageFromGallery();
    picker.choosePath(std::move(path));
}

bool UploadPicPopup::openPicture(const std::string& path) {
    std::optional<engine::Image> img = PicturePicker::loadPicture(path, kMaxPickSide);
    // Leaving before any part is switched keeps the choice step and the path field on screen, so
    // the player can try another picture.
    if (!img) return false;
    showPart(choiceObj, false);
    showPart(pathObj, false);
    showPart(selectObj, true);
    InitCrop(*img);
    return true;
}

engine::Vec2 UploadPicPopup::pictureSize() const {
    engine::Vec2 s = userImg ? userImg->effectiveSize() : engine::Vec2{};
    // A missing or still unsized widget counts as a full crop area, so the fitting below never
    // gets a size of zero.
    if (s.x < 1 || s.y < 1) s = {static_cast<float>(kCropArea), static_cast<float>(kCropArea)};
    return s;
}

void UploadPicPopup::InitCrop(const engine::Image& source) {
    // The picture is rendered at the widget's own size, so one local unit of a marker is one pixel
    // of selectTexture. clickCrop() relies on this when it uses marker positions as pixel
    // positions.
    const engine::Vec2 size = pictureSize();
    // The whole picture, undistorted, centred on the crop area (bands where its shape differs).
    selectTexture = PictureOps::fitInto(PictureOps::opaque(source), static_cast<int>(size.x),
                                        static_cast<int>(size.y), kCropBackground);
    const std::string bytes = displayBytes(selectTexture);
    if (copyImg) copyImg->setImageBytes(bytes);
    if (userImg) userImg->setImageBytes(bytes);
    // A fresh picture starts with a centred frame of 60% of its side.
    if (frameDrag) frameDrag->setFrame({{0, 0}, std::floor(std::min(size.x, size.y) * 0.6f)});
}

void UploadPicPopup::placeCropMarkers(const PicDrag::Frame& frame) {
    // The markers' parent sits at the picture's top-left corner, so their local positions
    // are offsets from it (x to the right, y downward negative).
    for (int i = 0; i < 4; ++i) {
        // The array index is also the handle number of PicDrag: 0 is top-left and 3 bottom-right,
        // the two that clickCrop() reads.
        engine::GameObject* m = cropPostionObj[static_cast<std::size_t>(i)];
        if (!m) continue;
        engine::Vec2 h = frame.handle(i);
        // With the parent at (-252, 252), a top-left handle at (-156, 156) becomes (96, -96) and a
        // bottom-right one at (156, -156) becomes (408, -408).
        engine::Vec3 origin = m->parent() ? m->parent()->transform().localPosition() : engine::Vec3{};
        m->transform().setLocalPosition(h.x - origin.x, h.y - origin.y, 0);
    }
    // The bright copy inside the frame's clip stays aligned with the picture under it.
    if (copyImg) copyImg->gameObject().transform().setLocalPosition(-frame.centre.x, -frame.centre.y, 0);
}

void UploadPicPopup::clickCrop() {
    // The visible loading part doubles as the busy flag, so a second press during an upload does
    // nothing.
    if (loadingObj && loadingObj->activeSelf()) return;
    if (selectTexture.empty() || !cropPostionObj[0] || !cropPostionObj[3]) return;
    engine::Vec3 tl = cropPostionObj[0]->transform().localPosition();
    engine::Vec3 br = cropPostionObj[3]->transform().localPosition();
    CropRect r = cropRect(tl.x, tl.y, br.x, br.y);
    engine::Image part = PictureOps::crop(selectTexture, r.left, r.top, r.width, r.height);
    // Tested before the busy signs go up, so an empty cut leaves nothing to undo.
    if (part.empty()) return;
    LobbyDialogs::showLoading();
    showPart(loadingObj, true);
    croppedTexture = PictureOps::scaleBilinear(part, UserMenuData::PIC_WIDTH, UserMenuData::PIC_HEIGHT);
    // Subscribed before the routine starts, so a finish event raised at once is not missed.
    WebManager::onFinishUploadImg.add(this, [this] { finishUploadImg(); });
    startRoutine("upload", WebManager::updateLoadImg(croppedTexture));
    // Emptied so that another crop needs a newly opened picture; the upload works from
    // croppedTexture.
    selectTexture = engine::Image{};
}

void UploadPicPopup::finishUploadImg() {
    // Dropped first, so the finish of a later upload does not run this handler again.
    unsubscribe();
    // The menu shows the pixels that were just sent, so it needs no download to display the new
    // picture.
    if (Menu::instance && Menu::instance->userImg) Menu::instance->userImg->setImageBytes(displayBytes(croppedTexture));
    GooglePlayManager::addAchievement(static_cast<int>(GooglePlayManager::ACHIEV::ACHIEV_CHANGE_IMAGE), 100);
    showPart(loadingObj, false);
    LobbyDialogs::hideLoading();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("UploadPicPopup");
}

void UploadPicPopup::clickClose() {
    PopupManager::playButtonSound();
    unsubscribe();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("UploadPicPopup");
}

// The subscription is keyed by `this`, and its lambda uses `this` as well. onDestroy() therefore
// has to remove it, or a late finish event would call into a destroyed popup.
void UploadPicPopup::unsubscribe() { WebManager::onFinishUploadImg.remove(this); }

// Object pointers are replaced by their mapped counterparts, component pointers are fixed in
// place. The markers keep their index, which carries their corner.
void UploadPicPopup::remap(const engine::CloneMap& map) {
    choiceObj = map.map(choiceObj);
    selectObj = map.map(selectObj);
    loadingObj = map.map(loadingObj);
    pathObj = map.map(pathObj);
    map.fix(pathInput);
    for (engine::Label** l : {&galleryBtnLabel, &cameraBtnLabel, &cropBtnObj, &pathHintLabel}) map.fix(*l);
    map.fix(copyImg);
    map.fix(userImg);
    map.fix(frameDrag);
    for (auto& m : cropPostionObj) m = map.map(m);
}
