#pragma once
// Layer names and their indices (0..31), shared by templates, ray casts and colliders.
// Built in: "Default" = 0, "TransparentFX" = 1, "Ignore Raycast" = 2, "Water" = 4, "UI" = 5.
// The game registers its own ("BELT", ...) at start-up. Main thread only.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Layers {
public:
    static constexpr int kCount = 32;
    // Registers `name` at `index` (replacing any name there). Returns false for an index
    // outside 0..31 or an empty name.
    static bool add(std::string_view name, int index);
    // Registers `name` at the first free index >= 8 (or returns its existing index);
    // nullopt when all are taken.
    static std::optional<int> add(std::string_view name);
    static std::optional<int> index(std::string_view name);
    static std::string name(int index);  // "" when unnamed
    static constexpr unsigned mask(int index) { return index >= 0 && index < kCount ? 1u << index : 0u; }
};

} // namespace engine
