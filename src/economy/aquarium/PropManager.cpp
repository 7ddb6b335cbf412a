/*
 * Runs the lobby aquarium's props through loading, tinting and editing. Both addProp forms go
 * through place(), which attaches the loaded prop to its layer and, for a newly placed one,
 * schedules edit mode. Editing is a small state machine held in moveType and editLayer: the edit
 * button opens it, a layer button or enterEdit makes one layer draggable, and the next press of
 * the edit button collects the moved props, resets them and sends the positions. PropItem carries
 * the per-prop state, and its colours and the night tint write to the same widgets, so their order
 * matters.
 */
#include "economy/aquarium/PropManager.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "economy/EconomyUi.h"
#include "economy/aquarium/AquariumTint.h"
#include "economy/aquarium/PropItem.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Widget.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "web/WebManager.h"

PropManager* PropManager::instance = nullptr;

namespace {

void tint(engine::GameObject& prop) {
    // This overwrites the red of a movable prop too, so tinting a layer during editing would hide
    // which props can be dragged.
    for (auto* w : prop.getComponentsInChildren<engine::Widget>(true)) w->color = AquariumTint::current();
}

void showMenu(bool show) {
    if (Menu::instance && Menu::instance->menuObj) Menu::instance->menuObj->setActive(show);
}

}  // namespace

void PropManager::awake() {
    registerHandler("clickEditMove", [this] { clickEditMove(); });
    registerHandler("clickEditLayer1", [this] { clickEditLayer1(); });
    registerHandler("clickEditLayer2", [this] { clickEditLayer2(); });
}

void PropManager::start() {
    instance = this;
    if (moveBtnLabel) moveBtnLabel->text = Global::localize("PROP_EDIT");
    if (layerBtnForm) {
        for (const auto& [path, key] : {std::pair{"Layer1Btn/label", "PROP_LAYER1"}, std::pair{"Layer2Btn/label", "PROP_LAYER2"}})
            if (engine::GameObject* caption = layerBtnForm->find(path))
                if (auto* l = caption->getComponent<engine::Label>()) l->text = Global::localize(key);
        layerBtnForm->setActive(false);
    }
    // The edit button stays hidden while the tank is empty; place() shows it when a prop arrives
    // and removeProp hides it with the last one.
    moveBtnShow(getTotalPropCnt() > 0);
}

void PropManager::onDestroy() {
    if (instance == this) instance = nullptr;
}

// Objects go through map.map and component pointers through map.fix; a new pointer field needs a
// line here as well, or a clone would keep the pointer of its source.
void PropManager::remap(const engine::CloneMap& map) {
    propLayer1 = map.map(propLayer1);
    propLayer2 = map.map(propLayer2);
    map.fix(moveBtnLabel);
    layerBtnForm = map.map(layerBtnForm);
}

void PropManager::addProp(std::int64_t propKey, int propIdx, std::uint8_t layer, float pos_x, float pos_y, float pos_z) {
    place(propKey, propIdx, layer, pos_x, pos_y, pos_z, false);
}

void PropManager::addProp(std::int64_t propKey, int propIdx, std::uint8_t layer) {
    place(propKey, propIdx, layer, 0, 0, 0, true);
}

void PropManager::place(std::int64_t propKey, int propIdx, std::uint8_t layer, float x, float y, float z, bool thenEdit) {
    const ItemPropData* rec = Global::gPropData.find(propIdx);
    engine::GameObject* parent = layerObject(layer ? 1 : 0);
    // An unknown code or an unset layer ends here, before a load is started, and nothing is
    // reported to the caller.
    if (!rec || !parent) return;
    WebManager::loadAdressAsyncFile<engine::TemplateBuild>(
        rec->prefapFilename,
        [this, parent, propKey, propIdx, layer, x, y, z, thenEdit](AssetLoad<engine::TemplateBuild>& l) {
            if (!l.result->root) return;
            auto prop = std::move(l.result->root);
            prop->setName(PropItem::propName(propKey, propIdx));
            prop->transform().setLocalScale(1.f);
            prop->transform().setLocalPosition(x, y, z);
            if (auto* item = prop->getComponent<PropItem>()) item->layer = layer ? 1 : 0;
            engine::GameObject& added = parent->addChild(std::move(prop));
            // The delay counts from the prop's arrival, not from the request, because setDragging
            // reaches just the props already under the layer.
            if (thenEdit) invoke("editLayer", kEditDelay, [this, layer] { enterEdit(layer ? 1 : 0); });
            if (getTotalPropCnt() > 0) moveBtnShow(true);
            // Tinted once the prop is in the tree: PropItem::onEnable paints the widgets white,
            // and a tint laid before that would be lost.
            tint(added);
        },
        gameObject().lifetime());
}

// Reaches the state that pressing the edit button and then a layer button would give, without
// asking for the layer. With moveType true, the next press of the edit button saves.
void PropManager::enterEdit(std::uint8_t layer) {
    moveType = true;
    if (moveBtnLabel) moveBtnLabel->text = Global::localize("PROP_COMPLETE");
    showMenu(false);
    if (layerBtnForm) layerBtnForm->setActive(false);
    editLayer = layer;
    setDragging(layer, true);
}

void PropManager::removeProp(std::int64_t propKey, int propIdx) {
    const std::string name = PropItem::propName(propKey, propIdx);
    for (engine::GameObject* layer : {propLayer1, propLayer2}) {
        if (!layer) continue;
        for (const auto& child : layer->children())
            if (child->name() == name && !child->isPendingDestroy()) {
                child->destroy();
                // The count leaves out props marked for destruction, so it is already 0 here when
                // the last one goes.
                if (getTotalPropCnt() == 0) moveBtnShow(false);
                return;
            }
    }
}

void PropManager::changePropColor() {
    for (engine::GameObject* layer : {propLayer1, propLayer2})
        if (layer)
            for (const auto& child : layer->children()) tint(*child);
}

int PropManager::getTotalPropCnt() const {
    int n = 0;
    for (engine::GameObject* layer : {propLayer1, propLayer2})
        if (layer)
            for (const auto& child : layer->children())
                if (!child->isPendingDestroy()) ++n;
    return n;
}

void PropManager::moveBtnShow(bool show) {
    // The label sits inside the button, so its parent is what must be shown or hidden.
    if (moveBtnLabel && moveBtnLabel->gameObject().parent()) moveBtnLabel->gameObject().parent()->setActive(show);
}

void PropManager::setDragging(std::uint8_t layer, bool on) {
    if (engine::GameObject* parent = layerObject(layer))
        for (const auto& child : parent->children())
            if (auto* item = child->getComponent<PropItem>()) item->enableMove(on);
}

void PropManager::chooseLayer(std::uint8_t layer) {
    PopupManager::playButtonSound();
    // clickEditMove sets moveType before it shows the layer buttons, so a choice made from that
    // form turns dragging on; outside edit mode the same call would make the layer still.
    setDragging(layer, moveType);
    editLayer = layer;
    // Hiding the form after the choice keeps an edit session to one layer, which is what the save
    // relies on, as it reads editLayer alone.
    if (layerBtnForm) layerBtnForm->setActive(false);
}

std::string PropManager::positionText(float v) {
    char buf[32];
    // std::to_chars ignores the locale and writes the shortest text that reads back as the same
    // float, which fits easily in 32 characters. It adds no terminating zero, hence the string
    // built from the two pointers.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string PropManager::movedList(std::uint8_t layer) const {
    std::string list;
    engine::GameObject* parent = layerObject(layer);
    if (!parent) return list;
    for (const auto& child : parent->children()) {
        auto* item = child->getComponent<PropItem>();
        auto key = PropItem::propKeyOf(child->name());
        // A prop is left out when it was not dragged, is going away, or has a name that yields no
        // key to save it under.
        if (!item || !item->propMoveCheck || !key || child->isPendingDestroy()) continue;
        const auto p = child->transform().localPosition();
        if (!list.empty()) list += ",";
        // A prop with key 1234 dragged to (12.5, -40) on the first layer gives "1234;0;12.5;-40".
        list += std::to_string(*key) + ";" + std::to_string(layer) + ";" + positionText(p.x) + ";" + positionText(p.y);
    }
    return list;
}

// Acts as a toggle on moveType: the first press offers the layers, the second ends editing and
// saves.
void PropManager::clickEditMove() {
    PopupManager::playButtonSound();
    if (!moveType) {
        if (layerBtnForm) layerBtnForm->setActive(true);
        moveType = true;
        if (moveBtnLabel) moveBtnLabel->text = Global::localize("PROP_COMPLETE");
        showMenu(false);
        return;
    }
    if (layerBtnForm) layerBtnForm->setActive(false);
    moveType = false;
    if (moveBtnLabel) moveBtnLabel->text = Global::localize("PROP_EDIT");
    showMenu(true);
    // The list must be built before the loop below, which clears the propMoveCheck marks it
    // depends on. If no layer was chosen, editLayer still names the earlier one, whose props carry
    // no marks, and the list is empty.
    const std::string list = movedList(editLayer);
    if (engine::GameObject* parent = layerObject(editLayer))
        for (const auto& child : parent->children())
            if (auto* item = child->getComponent<PropItem>()) {
                // This paints the prop white, which is why the tint is laid again after the loop.
                item->enableMove(false);
                item->propMoveCheck = false;
            }
    changePropColor();  // back to the night colours where they apply
    // Nothing was dragged, so no request is sent.
    if (list.empty()) return;
    // A refused save leaves the props where the player put them; the next lobby start shows
    // what the server holds. The loading box goes once the request has ended.
    nlohmann::json keys = EconomyUi::signedInKeys();
    keys["proplist"] = list;
    startRoutine(EconomyUi::request(WebManager::WEB_API_MOVE_PROP, std::move(keys), [](const std::string&, const nlohmann::json&) {}, true));
}
