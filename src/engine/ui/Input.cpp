/*
 * Turns mouse, finger, key and text events into calls on the UI's widgets. Positions arrive in
 * design pixels and are converted to world units for hit testing and for the events handed on. A
 * press picks a widget, later moves may turn it into a drag with its own target, and the release
 * ends whichever of the two is under way, so down, move and up must come in that order. Widgets
 * are remembered between events through references that go null once their object is freed. Text
 * and editing keys go to the focused field, if there is one.
 */
#include "engine/ui/Input.h"

#include <SDL.h>

#include <cmath>

#include "engine/render/RenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiTree.h"

namespace engine {

namespace {
// Set by the constructor and handed back by the destructor. Being thread_local, an Input made on
// one thread is not current on another.
thread_local Input* g_currentInput = nullptr;

Vec2 toWorld(Vec2 design) {
    Vec2 w;
    RenderBackend::designToWorld(design.x, design.y, w.x, w.y);
    return w;
}

// An item without a clip rectangle passes everywhere; with one, points exactly on its edges count
// as inside.
bool insideClip(const UiItem& item, Vec2 w) {
    if (!item.state.clip) return true;
    const ClipRect& c = *item.state.clip;
    return w.x >= c.minX && w.x <= c.maxX && w.y >= c.minY && w.y <= c.maxY;
}

// A widget pointer that notices when its object has been freed.
struct WidgetRef {
    Widget* widget = nullptr;
    std::weak_ptr<const void> life;
    // Takes the object's lifetime token along with the pointer, so get() can test for expiry
    // without touching a widget that may be gone.
    void set(Widget* w) {
        widget = w;
        life = w ? w->gameObject().lifetime() : std::weak_ptr<const void>{};
    }
    Widget* get() const { return widget && !life.expired() ? widget : nullptr; }
};
}  // namespace

struct Input::Impl {
    RootsFn roots;
    WidgetRef pressed;
    WidgetRef dragTarget;
    WidgetRef focus;  // an InputField
    bool down = false;
    bool dragging = false;
    Vec2 pressDesign, lastWorld;
};

Input::Input(RootsFn roots) : impl_(std::make_unique<Impl>()) {
    impl_->roots = std::move(roots);
    previous_ = g_currentInput;
    g_currentInput = this;
}

Input::~Input() {
    if (g_currentInput == this) g_currentInput = previous_;
}

Input* Input::current() { return g_currentInput; }

void Input::tap(float x, float y) {
    if (g_currentInput) g_currentInput->tapAt({x, y});
}
void Input::pressBack() {
    if (g_currentInput) g_currentInput->back();
}
void Input::typeText(const std::string& utf8) {
    if (g_currentInput) g_currentInput->textInput(utf8);
}
void Input::drag(float fromX, float fromY, float toX, float toY, int steps) {
    if (!g_currentInput) return;
    // At least one step, which also keeps the division below from being by zero.
    steps = steps < 1 ? 1 : steps;
    g_currentInput->pointerDown({fromX, fromY});
    for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        // With the default threshold of 10, a drag from x 0 to 80 in 8 steps moves to 10, 20 and
        // so on: the move to 10 is not yet a drag, the one to 20 is.
        g_currentInput->pointerMove({fromX + (toX - fromX) * t, fromY + (toY - fromY) * t});
    }
    g_currentInput->pointerUp({toX, toY});
}

Widget* Input::widgetAt(Vec2 design) const {
    if (!impl_->roots) return nullptr;
    Vec2 w = toWorld(design);
    auto items = collectUi(impl_->roots());
    // Walks the collected items from the last to the first, so the later of two overlapping
    // widgets wins. Unlike pointerDown, it does not ask onPointerDown, so a widget that would
    // decline the press is still returned.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Widget* wd = it->widget;
        if (!(wd->wantsPointer() || wd->raycastTarget) || !wd->isActiveAndEnabled()) continue;
        if (insideClip(*it, w) && wd->containsWorld(w)) return wd;
    }
    return nullptr;
}

void Input::pointerDown(Vec2 design, int pointerId) {
    if (pointerId != 0) return;  // one pointer drives the UI
    // Counted before any hit testing, so presses that land on nothing are included.
    ++presses_;
    impl_->down = true;
    impl_->dragging = false;
    impl_->pressDesign = design;
    impl_->lastWorld = toWorld(design);
    impl_->pressed.set(nullptr);
    impl_->dragTarget.set(nullptr);
    PointerEvent e{impl_->lastWorld, design, {}, pointerId, this};
    if (!impl_->roots) return;
    auto items = collectUi(impl_->roots());
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Widget* wd = it->widget;
        if (!(wd->wantsPointer() || wd->raycastTarget) || !wd->isActiveAndEnabled()) continue;
        if (!insideClip(*it, e.world) || !wd->containsWorld(e.world)) continue;
        if (!wd->wantsPointer()) {  // a blocker: swallow the press
            // Remembered although it wants no pointer, so that a drag starting on it can still
            // reach a scrolling ancestor. It gets the release but no click, since pointerUp asks
            // wantsPointer again.
            impl_->pressed.set(wd);
            break;
        }
        // A widget that returns false lets the search go on to those behind it.
        if (wd->onPointerDown(e)) {
            impl_->pressed.set(wd);
            break;
        }
    }
    // A tap elsewhere takes the keyboard focus away.
    if (InputField* f = focus(); f && impl_->pressed.get() != f) setFocus(nullptr);
}

void Input::pointerMove(Vec2 design, int pointerId) {
    if (pointerId != 0 || !impl_->down) return;
    Vec2 w = toWorld(design);
    PointerEvent e{w, design, w - impl_->lastWorld, pointerId, this};
    impl_->lastWorld = w;
    if (!impl_->dragging && (design - impl_->pressDesign).length() > dragThreshold) {
        impl_->dragging = true;
        Widget* pressed = impl_->pressed.get();
        Widget* target = nullptr;
        if (pressed && pressed->handlesDrag()) target = pressed;
        // Starts at the pressed widget's own object, so another widget on that object is tried
        // before the parents.
        for (GameObject* o = pressed ? &pressed->gameObject() : nullptr; o && !target; o = o->parent())
            for (Widget* cand : o->getComponents<Widget>())
                if (cand->handlesDrag() && cand->isActiveAndEnabled()) {
                    target = cand;
                    break;
                }
        // The release is delivered now because pointerUp will take the drag branch and no longer
        // reach the pressed widget.
        if (pressed && pressed != target) pressed->onPointerUp(e);  // the press became a drag
        impl_->dragTarget.set(target);
        if (target) {
            // the whole movement so far counts
            PointerEvent begin = e;
            begin.deltaWorld = w - toWorld(impl_->pressDesign);
            target->onBeginDrag(begin);
            target->onDrag(begin);
        }
        // The move that starts the drag has already been delivered above; falling through would
        // send it twice.
        return;
    }
    if (impl_->dragging) {
        if (Widget* t = impl_->dragTarget.get()) t->onDrag(e);
    }
}

void Input::pointerUp(Vec2 design, int pointerId) {
    if (pointerId != 0 || !impl_->down) return;
    impl_->down = false;
    Vec2 w = toWorld(design);
    PointerEvent e{w, design, w - impl_->lastWorld, pointerId, this};
    // A drag that found no target ends here silently, and still yields no click.
    if (impl_->dragging) {
        if (Widget* t = impl_->dragTarget.get()) t->onEndDrag(e);
    } else if (Widget* p = impl_->pressed.get()) {
        // This handler may destroy the widget's object, so the reference is asked again before p
        // is used for the click.
        p->onPointerUp(e);
        // the click needs the pointer still over the widget, and the widget still usable
        if (impl_->pressed.get() && p->wantsPointer() && p->isActiveAndEnabled() && p->containsWorld(w))
            p->onPointerClick(e);
    }
    impl_->dragging = false;
    impl_->pressed.set(nullptr);
    impl_->dragTarget.set(nullptr);
}

void Input::back() {
    if (backHandler_) backHandler_();
}

void Input::setFocus(InputField* field) {
    InputField* old = focus();
    if (old == field) return;
    // Stored before the old field is told, so focus() already gives the new one inside
    // onFocusLost.
    impl_->focus.set(field);
    if (old) old->onFocusLost();
    if (field) {
        // Without SDL's video subsystem, as in headless runs, focus still changes but no platform
        // text input is started.
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
    } else if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_StopTextInput();
    }
}

// The cast holds because setFocus, which takes an InputField, is the one place that fills this
// reference.
InputField* Input::focus() const { return static_cast<InputField*>(impl_->focus.get()); }

void Input::textInput(const std::string& utf8) {
    if (InputField* f = focus()) f->insertText(utf8);
}
void Input::textEditing(const std::string& utf8) {
    if (InputField* f = focus()) f->setComposition(utf8);
}
void Input::backspace() {
    if (InputField* f = focus()) f->backspace();
}
void Input::submit() {
    if (InputField* f = focus()) f->submit();
}

bool Input::handleSdlEvent(const SDL_Event& ev, const RenderBackend& backend) {
    auto design = [&](float px, float py) {
        Vec2 d;
        backend.windowToDesign(px, py, d.x, d.y);
        return d;
    };
    auto fingerDesign = [&](float nx, float ny) {
        const Viewport& v = backend.viewport();
        // SDL gives finger positions as fractions of the window, so 0.5 across a window 800 wide
        // becomes 400 before the mapping to design pixels.
        return design(nx * v.windowWidth, ny * v.windowHeight);
    };
    switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
        // SDL can also report a touch as a mouse event; those are dropped, since the finger events
        // below already drive the pointer, yet still count as input.
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return true;
        pointerDown(design(ev.button.x, ev.button.y));
        return true;
    case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID) return true;
        pointerMove(design(ev.motion.x, ev.motion.y));
        return true;
    case SDL_MOUSEBUTTONUP:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return true;
        pointerUp(design(ev.button.x, ev.button.y));
        return true;
    case SDL_FINGERDOWN:
        pointerDown(fingerDesign(ev.tfinger.x, ev.tfinger.y));
        return true;
    case SDL_FINGERMOTION:
        pointerMove(fingerDesign(ev.tfinger.x, ev.tfinger.y));
        return true;
    case SDL_FINGERUP:
        pointerUp(fingerDesign(ev.tfinger.x, ev.tfinger.y));
        return true;
    case SDL_KEYUP:
        // the back key acts on release, as on a phone
        if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK) {
            back();
            return true;
        }
        return false;
    case SDL_KEYDOWN:
        // Reported as handled even when no field has the focus.
        if (ev.key.keysym.sym == SDLK_BACKSPACE) backspace();
        else if (ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER) submit();
        else return false;
        return true;
    case SDL_TEXTINPUT:
        textInput(ev.text.text);
        return true;
    case SDL_TEXTEDITING:
        textEditing(ev.edit.text);
        return true;
    default:
        return false;
    }
}

}  // namespace engine
