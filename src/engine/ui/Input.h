#pragma once
// Pointer, back-key and text input for the UI.
//
// A press goes to the front-most widget under the pointer that takes it (wantsPointer or
// raycastTarget, active and enabled, inside its clipping); it receives the release, and a
// click when the pointer has not been dragged. Moving more than dragThreshold design pixels
// turns the press into a drag, delivered to the pressed widget when it handles drags, else to
// its nearest ancestor widget that does (a list under a button still scrolls).
//
// The back key (Escape, the Android back key) calls the back handler. Typed text and IME
// composition go to the focused InputField.
//
// Headless use (tests, bots): Input::tap(x, y) in design pixels (720 x 1280, top-left origin,
// y down, as in a screenshot), Input::pressBack(), Input::typeText(text). These act on the
// current Input (the one most recently made and still alive). Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Vec.h"

union SDL_Event;

namespace engine {

class GameObject;
class Widget;
class InputField;
class RenderBackend;

class Input {
public:
    using RootsFn = std::function<std::vector<GameObject*>()>;
    explicit Input(RootsFn roots);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    static Input* current();

    // Headless API on the current Input (no-ops when there is none).
    static void tap(float designX, float designY);
    static void pressBack();
    static void typeText(const std::string& utf8);
    static void drag(float fromX, float fromY, float toX, float toY, int steps = 8);

    // Pointer in design pixels.
    void pointerDown(Vec2 design, int pointerId = 0);
    void pointerMove(Vec2 design, int pointerId = 0);
    void pointerUp(Vec2 design, int pointerId = 0);
    void tapAt(Vec2 design) { pointerDown(design); pointerUp(design); }
    // Presses of the pointer since this Input was made, wherever they landed.
    unsigned long long pressCount() const { return presses_; }
    // The widget a press at `design` would reach, or nullptr.
    Widget* widgetAt(Vec2 design) const;

    void back();
    void setBackHandler(std::function<void()> handler) { backHandler_ = std::move(handler); }
    bool hasBackHandler() const { return static_cast<bool>(backHandler_); }

    void setFocus(InputField* field);
    InputField* focus() const;
    void textInput(const std::string& utf8);
    void textEditing(const std::string& utf8);
    void backspace();
    void submit();

    // Mouse, touch, keys and text from SDL; window pixels are mapped through `backend`.
    // Returns true when the event was input.
    bool handleSdlEvent(const SDL_Event& event, const RenderBackend& backend);

    float dragThreshold = 10;  // design pixels

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::function<void()> backHandler_;
    Input* previous_ = nullptr;
    unsigned long long presses_ = 0;
};

}  // namespace engine
