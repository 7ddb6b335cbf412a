/*
 * Drives a tappable widget: pointer events set or clear pressed_, and applyLook() turns that and
 * interactable into the target's colour. Repainting from update() as well picks up changes made
 * without a repaint, such as a release or a new interactable value.
 */
#include "engine/ui/Button.h"

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Sprite.h"

namespace engine {

std::function<void(const std::string&)>& Button::clickHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

void Button::click() {
    // The hook is one static shared by all buttons and may be empty, so it is tested before the
    // call.
    if (!clickSound.empty() && clickHook()) clickHook()(clickSound);
    onClick.invoke();
    sendBindings(onClickMessages);
}

void Button::start() {
    if (!target) target = gameObject().getComponent<Sprite>();
    applyLook();
}

void Button::update() { applyLook(); }

void Button::applyLook() {
    if (!target) return;
    target->color = !interactable ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Button::remap(const CloneMap& map) {
    target = map.map(target);
    remapBindings(onClickMessages, map);
}

bool Button::onPointerDown(const PointerEvent&) {
    pressed_ = true;
    applyLook();
    return true;
}

void Button::onPointerClick(const PointerEvent&) {
    pressed_ = false;
    if (interactable) click();
}

}  // namespace engine
