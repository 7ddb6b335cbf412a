/*
 * Delivers the messages bound to a widget event and, after a widget is cloned, redirects those
 * bindings through the clone map.
 */
#include "engine/ui/UiEvent.h"

#include "engine/scene/CloneMap.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {

void sendBindings(const std::vector<MessageBinding>& bindings) {
    // Iterates over a copy, so a receiver may change the original list during the call.
    auto copy = bindings;
    for (auto& b : copy)
        if (b.target && !b.message.empty()) b.target->sendMessage(b.message);
}

void remapBindings(std::vector<MessageBinding>& bindings, const CloneMap& map) {
    for (auto& b : bindings) b.target = map.map(b.target);
}

}  // namespace engine
