#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/UiEvent.h"
#include "engine/ui/Widget.h"

namespace engine {

class Sprite;

// A tappable widget. Its look (`target`, by default the Sprite on the same object) is tinted
// with the normal, pressed or disabled colour. A tap runs the click hook with `clickSound`
// (when set), then `onClick` handlers, then the template's message bindings.
class Button : public Cloneable<Button, Widget> {
public:
    bool interactable = true;
    Sprite* target = nullptr;
    Color normalColor{255, 255, 255, 255};
    Color pressedColor{200, 200, 200, 255};
    Color disabledColor{128, 128, 128, 200};
    std::string clickSound;
    UiEvent<> onClick;
    std::vector<MessageBinding> onClickMessages;

    // Played for every click with a sound name (the game points it at its sound player).
    static std::function<void(const std::string& sound)>& clickHook();

    // Runs the click as a tap would (also when not interactable: callers decide).
    void click();
    bool isPressed() const { return pressed_; }

    void start() override;
    void update() override;
    void onDisable() override { pressed_ = false; }
    void remap(const CloneMap& map) override;
    bool wantsPointer() const override { return interactable; }
    bool onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override { pressed_ = false; }
    void onPointerClick(const PointerEvent&) override;

private:
    void applyLook();
    bool pressed_ = false;
};

}  // namespace engine
