#pragma once
#include <vector>

#include "engine/ui/UiEvent.h"
#include "engine/ui/Widget.h"

namespace engine {

class ToggleGroup;

// An on/off switch: a tap flips it; `checkmark` is shown while on. In a group, turning one
// on turns the others off, and the last one on stays on unless the group allows none.
class Toggle : public Cloneable<Toggle, Widget> {
public:
    bool interactable = true;
    GameObject* checkmark = nullptr;
    ToggleGroup* group = nullptr;
    UiEvent<bool> onValueChanged;
    std::vector<MessageBinding> onChangeMessages;

    bool isOn() const { return isOn_; }
    // Changes the state (notifying handlers when it changes); notify=false sets it silently.
    void setIsOn(bool on, bool notify = true);

    void start() override;
    void onDestroy() override;
    void remap(const CloneMap& map) override;
    bool wantsPointer() const override { return interactable; }
    void onPointerClick(const PointerEvent&) override;

private:
    friend class ToggleGroup;
    void showCheck();
    bool isOn_ = false;
    bool registered_ = false;
};

class ToggleGroup : public Cloneable<ToggleGroup, Component> {
public:
    bool allowSwitchOff = false;
    ToggleGroup() = default;
    ToggleGroup(const ToggleGroup& o) : Cloneable(o), allowSwitchOff(o.allowSwitchOff) {}

    void add(Toggle* t);
    void removeToggle(Toggle* t);
    // Called when `t` turns on: the others turn off.
    void notifyOn(Toggle* t);
    bool anyOn() const;
    const std::vector<Toggle*>& toggles() const { return toggles_; }

private:
    std::vector<Toggle*> toggles_;
};

}  // namespace engine
