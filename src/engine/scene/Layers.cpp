/*
 * Keeps one program-wide table in which a layer's index is its slot and an empty string marks a
 * free slot; registration writes names into it and lookups scan or index it.
 */
#include "engine/scene/Layers.h"

#include <array>

namespace engine {

namespace {
std::array<std::string, Layers::kCount>& layerNames() {
    static std::array<std::string, Layers::kCount> names = [] {
        std::array<std::string, Layers::kCount> n{};
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
} // namespace

bool Layers::add(std::string_view name, int index) {
    if (name.empty() || index < 0 || index >= kCount) return false;
    auto& t = layerNames();
    // Clearing the name's old slot first keeps a name from holding two: adding "Water" at 9 frees
    // 4.
    for (auto& n : t)
        if (n == name) n.clear();
    t[static_cast<std::size_t>(index)] = std::string(name);
    return true;
}

std::optional<int> Layers::add(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (auto existing = index(name)) return existing;
    auto& t = layerNames();
    // The search starts at 8, so slot 3 is not handed out here although it starts empty.
    for (int i = 8; i < kCount; ++i) {
        if (t[static_cast<std::size_t>(i)].empty()) {
            t[static_cast<std::size_t>(i)] = std::string(name);
            return i;
        }
    }
    return std::nullopt;
}

std::optional<int> Layers::index(std::string_view name) {
    // Without this check an empty name would match the first free slot, such as 3.
    if (name.empty()) return std::nullopt;
    auto& t = layerNames();
    for (int i = 0; i < kCount; ++i)
        if (t[static_cast<std::size_t>(i)] == name) return i;
    return std::nullopt;
}

std::string Layers::name(int index) {
    if (index < 0 || index >= kCount) return {};
    return layerNames()[static_cast<std::size_t>(index)];
}

} // namespace engine
