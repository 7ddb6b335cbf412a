/*
 * Looks in the map first, then asks the source, then parses. A parse error leaves the pointer null
 * and that null is stored, so the next request ends at the map.
 */
#include "play/wheel/WheelStrips.h"

#include <exception>

#include "core/Log.h"
#include "engine/anim/SpriteAnimation.h"

WheelStrips::WheelStrips(Source source) : source_(std::move(source)) {}

WheelStrips::~WheelStrips() = default;

const engine::StripAnimation* WheelStrips::find(std::string_view name) {
    if (name.empty()) return nullptr;
    if (auto it = parsed_.find(name); it != parsed_.end()) return it->second.get();
    if (!source_) return nullptr;
    std::optional<std::string> text = source_(name);
    if (!text) return nullptr;
    std::unique_ptr<engine::StripAnimation> strip;
    try {
        strip = std::make_unique<engine::StripAnimation>(engine::SpriteAnimation::parse(*text));
    } catch (const std::exception& e) {
        Log::warn("strip \"", name, "\": ", e.what(), "; using the plain animation");
    }
    // The strip is owned through a pointer, so its address stays the same when more are added.
    return parsed_.emplace(std::string(name), std::move(strip)).first->second.get();
}
