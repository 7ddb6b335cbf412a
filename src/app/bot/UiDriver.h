#pragma once
// The bot's hands: finds widgets the way a player sees them (a shown popup, an active object
// of the scene) and acts only through the headless input: a tap at the widget's on-screen
// centre, typed text into the field a tap focused.

#include <string>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

class UiDriver {
public:
    explicit UiDriver(engine::Engine& engine) : engine_(engine) {}

    // The popup `name` when it exists and is shown, else nullptr.
    engine::GameObject* shownPopup(const std::string& name) const;
    // `path` below the shown popup `popup`, when it is active; else nullptr.
    engine::GameObject* inPopup(const std::string& popup, const std::string& path) const;
    // An active object named `name` anywhere in the scene (the survivors included), else nullptr.
    engine::GameObject* activeObject(const std::string& name) const;

    // Taps the centre of the object's widget (its position when it has none). False when
    // something else would take the press there (a popup over it) or nothing would.
    bool tap(const engine::GameObject& object) const;
    // Drags from the object's on-screen centre by (dx right, dy up) design pixels. False when
    // something else would take the press there.
    bool drag(const engine::GameObject& object, float dx, float dy) const;
    // Taps the field to focus it, then types `text`; false when it did not take the focus.
    bool type(engine::GameObject& field, const std::string& text) const;

    // Text of the shown message box ("" when none), and its affirmative button (the one of
    // a one-button box, or OK of a two-button one), its cancel button.
    std::string messageBoxText() const;
    engine::GameObject* messageBoxOk() const;
    engine::GameObject* messageBoxCancel() const;

    const std::string& sceneName() const;

private:
    engine::Engine& engine_;
};
