/*
 * Remembers the picture name a collection card was last given and has EconomyUi load it into the
 * card's texture, with the load bound to the card's own lifetime.
 */
#include "economy/collection/CollectItem.h"

#include "economy/EconomyUi.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Sprite.h"

void CollectItem::remap(const engine::CloneMap& map) { map.fix(coolectImg); }

void CollectItem::showPicture(const std::string& name) {
    pictureName = name;
    EconomyUi::loadPicture(coolectImg, name, gameObject().lifetime());
}
