/*
 * Keeps a list of named callbacks with due times and runs them from step. Both scheduling methods
 * end in add, which stamps each call with the current time and frame. Cancelling only sets a flag
 * that queries and step respect; the entries are erased at the end of step, so callbacks can
 * cancel while the list is being walked.
 */
#include "engine/time/Invoker.h"

#include "core/Log.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Invoker::add(GameObject& owner, std::string name, double delay, double interval, std::function<void()> fn,
                  const Component* by) {
    if (!fn) return;
    if (!owner.isLive()) {
        Log::warn("invoke: '", owner.name(), "' is not active; '", name, "' not scheduled");
        return;
    }
    // NaN, infinite and negative delays become 0, which still means a later frame because of the
    // frame check in step.
    if (!std::isfinite(delay) || delay < 0) delay = 0;
    const Time* t = time_;
    if (!t) {
        if (Engine* e = Engine::current()) t = &e->time();
    }
    const double now = t ? t->time() : 0;
    const unsigned long long frame = t ? t->frameCount() : 0;
    // The lifetime token lets step notice a destroyed owner without touching the raw pointer.
    calls_.push_back({&owner, by, owner.lifetime(), std::move(name), now + delay, interval, frame, std::move(fn)});
}

void Invoker::invoke(GameObject& owner, std::string name, double delaySeconds, std::function<void()> fn,
                     const Component* by) {
    add(owner, std::move(name), delaySeconds, 0, std::move(fn), by);
}

void Invoker::invokeRepeating(GameObject& owner, std::string name, double delaySeconds, double intervalSeconds,
                              std::function<void()> fn, const Component* by) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(intervalSeconds > 0) || !std::isfinite(intervalSeconds)) {
        Log::warn("invokeRepeating: interval of '", name, "' must be > 0");
        return;
    }
    add(owner, std::move(name), delaySeconds, intervalSeconds, std::move(fn), by);
}

void Invoker::cancel(const GameObject& owner, std::string_view name) {
    for (auto& c : calls_)
        if (c.owner == &owner && c.name == name) c.cancelled = true;
}

void Invoker::cancelAll(const GameObject& owner) {
    for (auto& c : calls_)
        if (c.owner == &owner) c.cancelled = true;
}

void Invoker::cancelAllOf(const Component& by) {
    for (auto& c : calls_)
        if (c.by == &by) c.cancelled = true;
}

bool Invoker::isInvoking(const GameObject& owner, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return !c.cancelled && c.owner == &owner && c.name == name; });
}

bool Invoker::isInvoking(const GameObject& owner) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) { return !c.cancelled && c.owner == &owner; });
}

std::size_t Invoker::count() const {
    return static_cast<std::size_t>(std::count_if(calls_.begin(), calls_.end(), [](const Call& c) { return !c.cancelled; }));
}

// Due calls run in the order they were scheduled; a call may schedule or cancel others.
void Invoker::step(const Time& time) {
    const std::size_t n = calls_.size();
    // n keeps calls added by callbacks out of this pass; the size check covers a callback that
    // empties the list through clear.
    for (std::size_t i = 0; i < n && i < calls_.size(); ++i) {
        if (calls_[i].cancelled) continue;
        if (calls_[i].life.expired()) {
            calls_[i].cancelled = true;
            continue;
        }
        // The small tolerance keeps rounding in the summed times from pushing a call one frame
        // late.
        if (time.frameCount() <= calls_[i].frame || time.time() + 1e-9 < calls_[i].due) continue;
        auto fn = calls_[i].fn;  // calls_ may grow while it runs
        if (calls_[i].interval > 0) {
            calls_[i].due += calls_[i].interval;
            // With interval 1 and due 5, running at 5.2 sets due to 6 and keeps the rhythm;
            // running at 8.2 would leave 6 in the past, so it becomes 9.2.
            if (calls_[i].due < time.time()) calls_[i].due = time.time() + calls_[i].interval;  // no burst after a stall
        } else {
            // Marked before fn runs, so inside the callback isInvoking no longer counts this call
            // and the same name can be scheduled anew.
            calls_[i].cancelled = true;
        }
        fn();
    }
    std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

} // namespace engine
