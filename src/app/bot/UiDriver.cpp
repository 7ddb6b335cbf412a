/*
 * Looks up widgets for the bot and turns its wishes into headless input. Lookups go from popup or
 * scene to object and yield null unless the result is active in the hierarchy, so callers can poll
 * them while a screen loads. Taps and drags share one path: the widget's centre is converted to
 * design pixels, the input is asked what lies there, and the press is sent only if it would reach
 * the intended object. Typing builds on a tap, and the message box helpers build on the popup
 * lookups.
 */
#include "app/bot/UiDriver.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Input.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Widget.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupManager.h"

namespace {

// Design-pixel centre of the object's widget rectangle.
engine::Vec2 screenCentre(const engine::GameObject& object) {
    // Without a widget the object's own origin is used. A rectangle from (-50, -20) to (150, 20)
    // gives the local point (50, 0), so an off-centre pivot still yields the middle.
    engine::Vec3 local{0, 0, 0};
    if (auto* w = object.getComponent<engine::Widget>()) {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        w->localRect(x0, y0, x1, y1);
        local = {(x0 + x1) / 2, (y0 + y1) / 2, 0};
    }
    const engine::Vec3 world = object.transform().transformPoint(local);
    float dx = 0, dy = 0;
    engine::RenderBackend::worldToDesign(world.x, world.y, dx, dy);
    return {dx, dy};
}

// True when `hit` is `target` or lies below it (a label on a button passes the press on).
bool pressReaches(const engine::Widget* hit, const engine::GameObject& target) {
    // Walks up from the hit widget to the root. With no hit the loop never starts and the answer
    // is false.
    for (const engine::GameObject* o = hit ? &hit->gameObject() : nullptr; o; o = o->parent())
        if (o == &target) return true;
    return false;
}

}  // namespace

engine::GameObject* UiDriver::shownPopup(const std::string& name) const {
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->getPopup(name) : nullptr;
    return go && go->activeInHierarchy() ? go : nullptr;
}

engine::GameObject* UiDriver::inPopup(const std::string& popup, const std::string& path) const {
    engine::GameObject* root = shownPopup(popup);
    engine::GameObject* go = root ? root->find(path) : nullptr;
    return go && go->activeInHierarchy() ? go : nullptr;
}

engine::GameObject* UiDriver::activeObject(const std::string& name) const {
    engine::GameObject* go = engine_.scenes().findDeep(name);
    return go && go->activeInHierarchy() ? go : nullptr;
}

bool UiDriver::tap(const engine::GameObject& object) const {
    engine::Input* input = engine::Input::current();
    if (!input) return false;
    const engine::Vec2 at = screenCentre(object);
    // Checked before anything is sent, so a covered widget costs no stray press on whatever covers
    // it.
    if (!pressReaches(input->widgetAt(at), object)) return false;
    engine::Input::tap(at.x, at.y);
    return true;
}

bool UiDriver::drag(const engine::GameObject& object, float dx, float dy) const {
    engine::Input* input = engine::Input::current();
    if (!input) return false;
    const engine::Vec2 at = screenCentre(object);
    if (!pressReaches(input->widgetAt(at), object)) return false;
    engine::Input::drag(at.x, at.y, at.x + dx, at.y - dy);  // the screen's y runs down
    return true;
}

bool UiDriver::type(engine::GameObject& field, const std::string& text) const {
    auto* input = field.getComponent<engine::InputField>();
    // The order matters: the tap has to come before the focus is read. Text is sent only once this
    // field holds the focus, otherwise it could land in another one.
    if (!input || !tap(field) || !input->isFocused()) return false;
    engine::Input::typeText(text);
    return true;
}

std::string UiDriver::messageBoxText() const {
    engine::GameObject* go = shownPopup("MessageBox");
    auto* box = go ? go->getComponent<MessageBox>() : nullptr;
    return box && box->mssText ? box->mssText->text : std::string();
}

engine::GameObject* UiDriver::messageBoxOk() const {
    // The two button layouts use different objects; the inactive one is filtered out by inPopup.
    if (engine::GameObject* two = inPopup("MessageBox", "box/ok1Btn")) return two;
    return inPopup("MessageBox", "box/ok2Btn");
}

engine::GameObject* UiDriver::messageBoxCancel() const { return inPopup("MessageBox", "box/cancelBtn"); }

const std::string& UiDriver::sceneName() const { return engine_.scenes().activeSceneName(); }
