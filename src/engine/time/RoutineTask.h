#pragma once
// Scheduler-side state of one started routine (internal to time/).

#include "engine/time/Routine.h"

#include <memory>
#include <string>

namespace engine {

class GameObject;
class Component;

struct RoutineTask {
    unsigned long long id = 0;
    std::string name;
    const GameObject* owner = nullptr;  // null: owned by the engine
    const Component* by = nullptr;      // the component that started it, if any
    std::weak_ptr<const void> ownerLife;
    Routine::Handle root{};
    Routine::Handle waiting{};  // innermost suspended frame
    WaitPoll poll;
    unsigned long long suspendFrame = 0;
    bool finished = false;  // ran to its end, failed or was stopped
    bool running = false;
};

} // namespace engine
