#pragma once
// Loads a named text asset ("CycleOption", ...) asynchronously. done receives the
// whole text, or nullopt when the asset is missing. Implementations call done on
// the main thread, at most once, possibly before load() returns.

#include <functional>
#include <optional>
#include <string>

struct TextAssetLoader {
    virtual ~TextAssetLoader() = default;
    virtual void load(const std::string& name, std::function<void(std::optional<std::string>)> done) = 0;
};
