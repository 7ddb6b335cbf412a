/*
 * Shows the props of a player card on two layer objects, without tint or dragging of its own. Each
 * prop is loaded asynchronously from the template its record names, then scaled, positioned and
 * attached to its layer. Both layers are emptied whenever the object becomes active, so addProp
 * calls for a player belong after activation.
 */
#include "economy/aquarium/PopupPropManager.h"

#include "core/Global.h"
#include "economy/aquarium/PropItem.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "web/WebManager.h"

PopupPropManager* PopupPropManager::instance = nullptr;

void PopupPropManager::awake() { instance = this; }

void PopupPropManager::onEnable() { clearProps(); }

void PopupPropManager::onDestroy() {
    if (instance == this) instance = nullptr;
}

void PopupPropManager::remap(const engine::CloneMap& map) {
    propLayer1 = map.map(propLayer1);
    propLayer2 = map.map(propLayer2);
}

void PopupPropManager::clearProps() {
    for (engine::GameObject* layer : {propLayer1, propLayer2})
        if (layer)
            for (const auto& child : layer->children()) child->destroy();
}

void PopupPropManager::addProp(std::int64_t propKey, int propIdx, std::uint8_t layer, float pos_x, float pos_y, float) {
    const ItemPropData* rec = Global::gPropData.find(propIdx);
    // Zero means the first layer and every other value the second; the callback stores the same
    // choice as 0 or 1.
    engine::GameObject* parent = layer ? propLayer2 : propLayer1;
    if (!rec || !parent) return;
    // The callback holds the layer as a bare pointer, so the load is bound to that layer's
    // lifetime.
    WebManager::loadAdressAsyncFile<engine::TemplateBuild>(
        rec->prefapFilename,
        [parent, propKey, propIdx, layer, pos_x, pos_y](AssetLoad<engine::TemplateBuild>& l) {
            if (!l.result->root) return;
            auto prop = std::move(l.result->root);
            prop->setName(PropItem::propName(propKey, propIdx));
            prop->transform().setLocalScale({kScaleX, kScaleY, 1.f});
            // Positions shrink by the same factors as the prop itself, which keeps the arrangement
            // in proportion: a saved (200, 100) lands at (150, 66.4). Depth is fixed at 1 and the
            // last argument of addProp is not used.
            prop->transform().setLocalPosition(pos_x * kScaleX, pos_y * kScaleY, 1.f);
            if (auto* item = prop->getComponent<PropItem>()) item->layer = layer ? 1 : 0;
            parent->addChild(std::move(prop));
        },
        parent->lifetime());
}
