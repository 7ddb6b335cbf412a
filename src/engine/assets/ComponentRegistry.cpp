/*
 * Keeps one process-wide map from type name to factory, which the static methods read and change.
 */
#include "engine/assets/ComponentRegistry.h"

#include <algorithm>
#include <map>

namespace engine {

namespace {

// Built on first use, so registration from static initialisers elsewhere finds it ready.
// std::less<> allows string_view lookups without building a string.
std::map<std::string, ComponentFactory, std::less<>>& table() {
    static std::map<std::string, ComponentFactory, std::less<>> factories;
    return factories;
}

} // namespace

void ComponentRegistry::add(std::string type, ComponentFactory factory) {
    table()[std::move(type)] = std::move(factory);
}

void ComponentRegistry::remove(std::string_view type) {
    auto it = table().find(type);
    if (it != table().end()) table().erase(it);
}

// The pointer holds until that type is removed.
const ComponentFactory* ComponentRegistry::find(std::string_view type) {
    auto it = table().find(type);
    return it == table().end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::types() {
    std::vector<std::string> names;
    for (const auto& [name, f] : table()) names.push_back(name);
    return names;
}

} // namespace engine
