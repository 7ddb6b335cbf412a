/*
 * Refreshes the caption on enabling; without a Label or a key nothing changes.
 */
#include "social/LocalizedCaption.h"

#include "core/Global.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"

void LocalizedCaption::onEnable() {
    if (auto* label = gameObject().getComponent<engine::Label>(); label && !key.empty()) label->text = Global::localize(key);
}
