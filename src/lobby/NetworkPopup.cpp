/*
 * Puts a text on the busy box's label and does nothing without one.
 */
#include "lobby/NetworkPopup.h"

#include "engine/scene/CloneMap.h"
#include "engine/ui/Label.h"

void NetworkPopup::setMssText(const std::string& label) {
    if (mssLabel) mssLabel->text = label;
}

void NetworkPopup::remap(const engine::CloneMap& map) { mssLabel = map.map(mssLabel); }
