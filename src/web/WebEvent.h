#pragma once
// A parameterless event whose subscribers add and remove themselves by key (usually `this`).
// Raising calls a snapshot of the subscribers, so a subscriber may remove itself (or others)
// from inside its call. Main thread only.

#include <functional>
#include <utility>
#include <vector>

class WebEvent {
public:
    // Adds `fn` under `key`; a key that is already subscribed is replaced.
    void add(const void* key, std::function<void()> fn) {
        remove(key);
        subs_.emplace_back(key, std::move(fn));
    }
    void remove(const void* key) {
        std::erase_if(subs_, [key](const auto& s) { return s.first == key; });
    }
    void clear() { subs_.clear(); }
    std::size_t count() const { return subs_.size(); }
    bool contains(const void* key) const {
        for (const auto& s : subs_)
            if (s.first == key) return true;
        return false;
    }
    void invoke() {
        auto snapshot = subs_;
        for (auto& [key, fn] : snapshot)
            if (fn && contains(key)) fn();
    }

private:
    std::vector<std::pair<const void*, std::function<void()>>> subs_;
};
