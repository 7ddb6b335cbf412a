/*
 * Switches a toggle on or off and keeps the toggles of a group exclusive. Taps go through
 * setIsOn(), which updates the checkmark, lets the group turn the others off, and then informs
 * handlers and message bindings. A toggle joins its group on start() or on an earlier setIsOn(),
 * whichever comes first.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"

namespace engine {

void Toggle::setIsOn(bool on, bool notify) {
    if (!registered_ && group) {
        group->add(this);
        registered_ = true;
    }
    if (on == isOn_) return;
    // The state is stored before the group and handlers run, so they already see the new value.
    // The nested setIsOn(false) calls do not reach notifyOn() again, which ends the recursion.
    isOn_ = on;
    showCheck();
    if (on && group) group->notifyOn(this);
    if (notify) {
        onValueChanged.invoke(on);
        sendBindings(onChangeMessages);
    }
}

void Toggle::showCheck() {
    if (checkmark) checkmark->setActive(isOn_);
}

void Toggle::start() {
    if (group && !registered_) {
        group->add(this);
        registered_ = true;
    }
    showCheck();
}

void Toggle::onDestroy() {
    if (group) group->removeToggle(this);
}

void Toggle::remap(const CloneMap& map) {
    checkmark = map.map(checkmark);
    group = map.map(group);
    // The clone now points at the mapped group, which has not listed it yet, so it has to register
    // anew.
    registered_ = false;
    remapBindings(onChangeMessages, map);
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (!interactable) return;
    // Tapping the toggle that is on does nothing here, which keeps one choice selected.
    if (isOn_ && group && !group->allowSwitchOff) return;
    setIsOn(!isOn_);
}

void ToggleGroup::add(Toggle* t) {
    if (t && std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::removeToggle(Toggle* t) { std::erase(toggles_, t); }

void ToggleGroup::notifyOn(Toggle* on) {
    for (Toggle* t : toggles_)
        if (t != on && t->isOn()) t->setIsOn(false);
}

bool ToggleGroup::anyOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](Toggle* t) { return t->isOn(); });
}

}  // namespace engine
