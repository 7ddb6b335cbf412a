#pragma once
// Named delayed calls per object: invoke(obj, "name", seconds, fn) calls fn once after the
// delay (scaled time) in the engine's "routines and delayed calls" phase, never in the frame
// it was scheduled in. Several calls may share a name; cancel(name) removes them all. Every
// call of an object is cancelled when the object is disabled or destroyed. Owned by the
// Engine (Engine::invoker()); the Component helpers forward here. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Component;
class Time;

class Invoker {
public:
    // Refused (logged) when the owner is not live. `by` (optional) is the component that
    // scheduled it: the call is also dropped when that component is removed.
    void invoke(GameObject& owner, std::string name, double delaySeconds, std::function<void()> fn,
                const Component* by = nullptr);
    // First call after `delaySeconds`, then every `intervalSeconds` (> 0) until cancelled.
    void invokeRepeating(GameObject& owner, std::string name, double delaySeconds, double intervalSeconds,
                         std::function<void()> fn, const Component* by = nullptr);
    void cancel(const GameObject& owner, std::string_view name);
    void cancelAll(const GameObject& owner);
    void cancelAllOf(const Component& by);
    bool isInvoking(const GameObject& owner, std::string_view name) const;
    bool isInvoking(const GameObject& owner) const;
    std::size_t count() const;

    // Engine side.
    void step(const Time& time);
    void clear() { calls_.clear(); }
    void setTime(const Time* time) { time_ = time; }

private:
    struct Call {
        const GameObject* owner;
        const Component* by;
        std::weak_ptr<const void> life;
        std::string name;
        double due;
        double interval;  // 0: once
        unsigned long long frame;
        std::function<void()> fn;
        bool cancelled = false;
    };
    void add(GameObject& owner, std::string name, double delay, double interval, std::function<void()> fn,
             const Component* by);
    std::vector<Call> calls_;
    const Time* time_ = nullptr;
};

} // namespace engine
