#include "engine/assets/TemplateRefs.h"

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {

GameObject* TemplateRefs::object(std::string_view ref) const {
    if (ref.empty() || !root_) return nullptr;
    if (ref.front() == '@') ref.remove_prefix(1);
    if (ref.empty()) return root_;
    GameObject* found = root_->find(ref);
    if (!found) addError("reference not found: @" + std::string(ref));
    return found;
}

void TemplateRefs::resolveAll() {
    // Index loop: a step may defer further steps, which then run in this same pass.
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
        auto step = std::move(deferred_[i]);
        if (step) step(*this);
    }
    deferred_.clear();
}

} // namespace engine
