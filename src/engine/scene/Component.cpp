/*
 * Handles a component's side of its life on a GameObject: switching it on and off, running named
 * handlers, and asking for its removal. Routines and delayed calls are passed to the engine's
 * services under the owner object, with the component given as their starter, so the component has
 * to be attached first. The enable hooks are run by the owner, whose live state decides whether a
 * change of the enabled flag takes effect at once.
 */
#include "engine/scene/Component.h"

#include "engine/anim/Fadeable.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Invoker.h"
#include "engine/time/RoutineScheduler.h"

#include <algorithm>

namespace engine {

Component::~Component() = default;

// Two null results are a valid answer, so castsKnown_ and not the pointers tells that the casts
// were done.
void Component::findCasts() const {
    auto* self = const_cast<Component*>(this);
    fadeable_ = dynamic_cast<Fadeable*>(self);
    animatable_ = dynamic_cast<Animatable*>(self);
    castsKnown_ = true;
}

Transform& Component::transform() const { return owner_->transform(); }

Engine& Component::engine() const { return Engine::get(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The flag is already stored; when the owner is dormant or awake has not run yet,
    // GameObject::goLive acts on it later.
    if (!owner_ || !owner_->live_ || !awoken_ || pendingDestroy_) return;
    if (on && !enabledCalled_) owner_->enableComponent(*this);
    else if (!on && enabledCalled_) owner_->disableComponent(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->isLive(); }

void Component::registerHandler(std::string name, std::function<void()> handler) {
    if (handler) handlers_.emplace_back(std::move(name), std::move(handler));
}

int Component::callHandler(std::string_view name) {
    int count = 0;
    // Index loop: a handler may register further handlers.
    for (std::size_t i = 0; i < handlers_.size(); ++i) {
        if (handlers_[i].first != name) continue;
        auto fn = handlers_[i].second;  // the handler may unregister or replace itself
        fn();
        ++count;
    }
    return count;
}

bool Component::hasHandler(std::string_view name) const {
    return std::any_of(handlers_.begin(), handlers_.end(), [&](auto& h) { return h.first == name; });
}

RoutineId Component::startRoutine(Routine routine) {
    // Passing this lets GameObject::purgeDestroyedComponents end the routine together with the
    // component.
    return engine().routines().start(*owner_, std::move(routine), {}, this);
}

RoutineId Component::startRoutine(std::string name, Routine routine) {
    return engine().routines().start(*owner_, std::move(routine), std::move(name), this);
}

void Component::stopRoutine(std::string_view name) { engine().routines().stop(*owner_, name); }
void Component::stopRoutine(RoutineId id) { engine().routines().stop(id); }
// Also ends routines that sibling components started on the same owner.
void Component::stopAllRoutines() { engine().routines().stopAll(*owner_); }

void Component::invoke(std::string name, float delaySeconds, std::function<void()> fn) {
    engine().invoker().invoke(*owner_, std::move(name), delaySeconds, std::move(fn), this);
}

void Component::invokeRepeating(std::string name, float delaySeconds, float intervalSeconds, std::function<void()> fn) {
    engine().invoker().invokeRepeating(*owner_, std::move(name), delaySeconds, intervalSeconds, std::move(fn), this);
}

void Component::cancelInvoke(std::string_view name) { engine().invoker().cancel(*owner_, name); }
void Component::cancelInvoke() { engine().invoker().cancelAll(*owner_); }
bool Component::isInvoking(std::string_view name) const { return engine().invoker().isInvoking(*owner_, name); }

// Only marks and queues: the component stays in its owner's list until purgeDestroyedComponents
// erases it.
void Component::destroy() {
    if (pendingDestroy_ || !owner_) return;
    pendingDestroy_ = true;
    owner_->hasPendingComponentDestroy_ = true;
    if (Engine* e = Engine::current()) e->queueDestroy(*this);
}

} // namespace engine
