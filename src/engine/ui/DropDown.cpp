/*
 * Keeps a chosen index and shows its option in the caption. A tap builds a child object holding a
 * panel, a background and one button per option, and list_ points to it while it is open. Tapping
 * a row goes through setValue() and then close(), which destroys the whole list, so each opening
 * rebuilds the rows from the current options.
 */
#include "engine/ui/DropDown.h"

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"

namespace engine {

void DropDown::setValue(int index, bool notify) {
    if (index < 0 || index >= static_cast<int>(options.size())) return;
    bool changed = index != value_;
    value_ = index;
    refresh();
    // Picking the current option again refreshes the caption but does not notify.
    if (changed && notify) onValueChanged.invoke(index);
}

void DropDown::refresh() {
    if (captionLabel && value_ >= 0 && value_ < static_cast<int>(options.size())) captionLabel->text = options[value_];
}

void DropDown::open() {
    if (list_ || options.empty()) return;
    Vec2 s = effectiveSize();
    float x0, y0, x1, y1;
    localRect(x0, y0, x1, y1);
    GameObject& list = gameObject().createChild("DropList");
    list_ = &list;
    auto& panel = list.addComponent<Panel>();
    panel.depth = 50;  // above what follows the drop-down
    float height = rowHeight * options.size();
    // The list is centred half its height below the widget's bottom edge: 3 rows of 56 give height
    // 168 and a centre at y0 - 84.
    list.transform().setLocalPosition((x0 + x1) * 0.5f, y0 - height * 0.5f, 0);
    auto& bg = list.addComponent<Sprite>();
    bg.size = {s.x, height};
    bg.look = listLook;
    for (std::size_t i = 0; i < options.size(); ++i) {
        GameObject& row = list.createChild("Item" + std::to_string(i));
        // Rows are placed from the list's centre downwards; with height 168 their centres are at
        // 56, 0 and -56.
        row.transform().setLocalPosition(0, height * 0.5f - rowHeight * (i + 0.5f), 0);
        auto& label = row.addComponent<Label>();
        label.size = {s.x - 16, rowHeight};
        label.text = options[i];
        label.style.size = fontSize;
        label.style.align = TextAlign::Center;
        label.depth = 1;
        auto& b = row.addComponent<Button>();
        b.size = {s.x, rowHeight};
        int index = static_cast<int>(i);
        // The index is captured by value because the handler runs long after the loop has ended.
        b.onClick += [this, index] {
            setValue(index);
            close();
        };
    }
}

void DropDown::close() {
    if (!list_) return;
    list_->destroy();
    list_ = nullptr;
}

void DropDown::remap(const CloneMap& map) {
    captionLabel = map.map(captionLabel);
    // Starts closed: a list_ belonging to the source would let close() destroy the other
    // drop-down's list.
    list_ = nullptr;
}

void DropDown::onPointerClick(const PointerEvent&) {
    if (!interactable) return;
    if (isOpen()) close();
    else open();
}

}  // namespace engine
