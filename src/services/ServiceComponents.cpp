#include "services/ServiceComponents.h"

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "services/GamesLeaderboard.h"
#include "services/GamesSignInSheet.h"

namespace {

using json = nlohmann::json;

template <class T>
void link(engine::TemplateRefs& refs, const json& p, const char* key, T*& out) {
    auto it = p.find(key);
    if (it == p.end() || !it->is_string()) return;
    refs.defer([&out, path = it->get<std::string>()](const engine::TemplateRefs& r) {
        engine::GameObject* o = r.object(path);
        out = o ? o->getComponent<T>() : nullptr;
        if (o && !out) r.addError(path + ": missing component");
    });
}

}  // namespace

void registerServiceComponents() {
    engine::ComponentRegistry::add("GamesSignInSheet", [](engine::GameObject& go, const json& p, engine::TemplateRefs& r) {
        auto& c = go.addComponent<GamesSignInSheet>();
        link(r, p, "nameInput", c.nameInput);
        return static_cast<engine::Component*>(&c);
    });
    engine::ComponentRegistry::add("GamesLeaderboard", [](engine::GameObject& go, const json& p, engine::TemplateRefs& r) {
        auto& c = go.addComponent<GamesLeaderboard>();
        link(r, p, "titleLabel", c.titleLabel);
        link(r, p, "listLabel", c.listLabel);
        return static_cast<engine::Component*>(&c);
    });
}
