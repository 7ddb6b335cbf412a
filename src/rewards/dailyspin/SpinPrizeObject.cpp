/*
 * Reads and writes the segment's caption; without a label, reading gives empty text and writing
 * does nothing.
 */
#include "rewards/dailyspin/SpinPrizeObject.h"

#include "engine/scene/CloneMap.h"
#include "engine/ui/Label.h"

std::string SpinPrizeObject::text() const { return uiText ? uiText->text : std::string(); }

void SpinPrizeObject::setText(const std::string& value) {
    if (uiText) uiText->text = value;
}

void SpinPrizeObject::remap(const engine::CloneMap& map) { map.fix(uiText); }
