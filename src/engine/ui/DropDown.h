#pragma once
#include <string>
#include <vector>

#include "engine/render/Shapes.h"
#include "engine/ui/UiEvent.h"
#include "engine/ui/Widget.h"

namespace engine {

class Label;

// A choice among `options`: a tap opens a list below the widget (one row per option), a tap
// on a row picks it and closes the list; `captionLabel` shows the choice.
class DropDown : public Cloneable<DropDown, Widget> {
public:
    bool interactable = true;
    std::vector<std::string> options;
    Label* captionLabel = nullptr;
    float rowHeight = 56;
    int fontSize = 26;
    PanelLook listLook;
    UiEvent<int> onValueChanged;

    int value() const { return value_; }
    void setValue(int index, bool notify = true);
    bool isOpen() const { return list_ != nullptr; }
    void open();
    void close();

    void start() override { refresh(); }
    void onDisable() override { close(); }
    void remap(const CloneMap& map) override;
    bool wantsPointer() const override { return interactable; }
    void onPointerClick(const PointerEvent&) override;

private:
    void refresh();
    int value_ = 0;
    GameObject* list_ = nullptr;
};

}  // namespace engine
