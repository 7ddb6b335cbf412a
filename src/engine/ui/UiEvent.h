#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class CloneMap;

// A list of handlers run in the order they were added. Copying a widget (clone) does not
// copy the handlers: they usually capture the original object.
template <class... Args>
class UiEvent {
public:
    UiEvent() = default;
    UiEvent(const UiEvent&) {}
    UiEvent& operator=(const UiEvent&) { return *this; }

    void add(std::function<void(Args...)> fn) { handlers_.push_back(std::move(fn)); }
    UiEvent& operator+=(std::function<void(Args...)> fn) { add(std::move(fn)); return *this; }
    void clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }
    std::size_t size() const { return handlers_.size(); }
    // Runs a copy of the list, so a handler may add or clear handlers safely.
    void invoke(Args... args) const {
        auto copy = handlers_;
        for (auto& h : copy)
            if (h) h(args...);
    }

private:
    std::vector<std::function<void(Args...)>> handlers_;
};

// A named call a template binds to a widget event: target->sendMessage(message).
// Unlike UiEvent handlers these are copied with the widget and remapped into the copy.
struct MessageBinding {
    GameObject* target = nullptr;
    std::string message;
};
void sendBindings(const std::vector<MessageBinding>& bindings);
void remapBindings(std::vector<MessageBinding>& bindings, const CloneMap& map);

}  // namespace engine
