#pragma once
// Factories that turn a template's component entries into components, by class name.
//
// Engine widgets and game components register once at start-up (before any template is
// built), e.g.
//   ComponentRegistry::add("Label", [](GameObject& go, const nlohmann::json& p, TemplateRefs& refs) {
//       auto& l = go.addComponent<Label>();
//       l.text = p.value("text", "");
//       refs.defer([&l, target = p.value("target", "")](const TemplateRefs& r) { l.target = r.object(target); });
//       return &l;
//   });
// Main thread only. Registering a name twice replaces the earlier factory.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Component;
class TemplateRefs;

// Adds one component to `owner` from `props` (the whole component entry, "type" included)
// and returns it (nullptr is allowed when the factory only configures the object).
// A factory may throw (std::exception) on bad properties: the loader logs it, records an
// error for that component and goes on with the rest of the tree. Read the properties
// before adding the component; one added before the throw is left disabled.
using ComponentFactory =
    std::function<Component*(GameObject& owner, const nlohmann::json& props, TemplateRefs& refs)>;

class ComponentRegistry {
public:
    static void add(std::string type, ComponentFactory factory);
    static void remove(std::string_view type);
    // nullptr when nothing is registered under `type`.
    static const ComponentFactory* find(std::string_view type);
    static bool contains(std::string_view type) { return find(type) != nullptr; }
    // Registered names, sorted (for tests that check every template's types).
    static std::vector<std::string> types();
};

} // namespace engine
