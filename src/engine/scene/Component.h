#pragma once
// Base of everything attached to a GameObject.
//
// Hooks, called by the engine on the main thread (see Engine::runFrame for the frame order):
//   awake        once, when the owner first becomes active in a live scene (at once if it
//                is added to such an object); before any other hook of this component.
//   onEnable     each time the owner becomes active in the hierarchy of a live scene while
//                the component is enabled, and when the component is enabled again.
//   start        once, at the top of the first frame after the component was enabled, so
//                always before its first fixedUpdate/update.
//   fixedUpdate  every 0.02 s step; update every frame (started, enabled, owner active).
//   onDisable    the reverse of onEnable (also before onDestroy of an active object).
//   onDestroy    once, when the owner (or the component) is really destroyed at the end of
//                the frame. Only components that were awoken get it.
//   onTriggerEnter/Exit, onApplicationFocus, onApplicationQuit: events, enabled components
//                of active objects only.
//
// Animation events and other named calls: register handlers by name (best in awake(), since
// a clone does not copy them: they usually capture `this`), then GameObject::sendMessage(name)
// calls every matching handler on that object's components.
//
// Cloning: GameObject::clone() copies a component through clone(); derive from
// Cloneable<Self> to get it from the copy constructor. References to objects or components
// inside the cloned tree are fixed up in remap(). A component returning nullptr from clone()
// is left out of the copy (and logged).
//
// Services (time, random, tweens, routines) are reached through engine() (the running engine).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class GameObject;
class Transform;
class Routine;
class CloneMap;
class Widget;
class Fadeable;
class Animatable;
using RoutineId = unsigned long long;

class Component {
public:
    virtual ~Component();
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    bool isAttached() const { return owner_ != nullptr; }
    Transform& transform() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and the owner is active in a live scene.
    bool isActiveAndEnabled() const;

    virtual std::unique_ptr<Component> clone() const { return nullptr; }
    virtual void remap(const CloneMap&) {}

    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(GameObject& /*other*/) {}
    virtual void onTriggerExit(GameObject& /*other*/) {}
    virtual void onApplicationFocus(bool /*focused*/) {}
    virtual void onApplicationQuit() {}

    // This component as a widget, or nullptr: a cheap check for the per-frame UI walk.
    virtual Widget* asWidget() { return nullptr; }
    // This component as one of the animation interfaces, or nullptr. Found once and kept
    // (animator tracks ask every frame); not for use while the component is being built.
    Fadeable* asFadeable() const {
        if (!castsKnown_) findCasts();
        return fadeable_;
    }
    Animatable* asAnimatable() const {
        if (!castsKnown_) findCasts();
        return animatable_;
    }

    // Named handlers for sendMessage (animation events). Several may share a name.
    void registerHandler(std::string name, std::function<void()> handler);
    // Calls the handlers named `name`; returns how many ran.
    int callHandler(std::string_view name);
    bool hasHandler(std::string_view name) const;

    // Routines and delayed calls owned by the owner object (they end when it is disabled
    // or destroyed, or when this component is removed). See time/Routine.h and
    // time/Invoker.h.
    RoutineId startRoutine(Routine routine);
    RoutineId startRoutine(std::string name, Routine routine);
    void stopRoutine(std::string_view name);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();
    void invoke(std::string name, float delaySeconds, std::function<void()> fn);
    void invokeRepeating(std::string name, float delaySeconds, float intervalSeconds, std::function<void()> fn);
    void cancelInvoke(std::string_view name);
    void cancelInvoke();  // all of the owner's
    bool isInvoking(std::string_view name) const;

    // Deferred removal of this component (end of frame).
    void destroy();

protected:
    Component() = default;
    // Copies settings only (the enabled flag); never the owner, state or handlers.
    Component(const Component& other) : enabled_(other.enabled_) {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran and onDisable has not
    bool startQueued_ = false;
    bool pendingDestroy_ = false;
    bool destroyHooked_ = false;  // onDestroy ran
    std::vector<std::pair<std::string, std::function<void()>>> handlers_;
    void findCasts() const;
    mutable bool castsKnown_ = false;  // not copied: a clone finds its own
    mutable Fadeable* fadeable_ = nullptr;
    mutable Animatable* animatable_ = nullptr;
};

// CRTP helper: clone() through the copy constructor of Derived.
template <class Derived, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

} // namespace engine
