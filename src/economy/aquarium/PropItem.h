#pragma once
// One placed prop of an aquarium (the object named "prop_<key>_<code>"): which layer it
// stands on, whether it was dragged since edit mode began, and its drag handle. Dragging is
// off whenever the prop becomes active. Main thread only.
//
// Template fields: "dragObj" (the object carrying the PropDrag handle).
#include <cstdint>
#include <optional>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

class PropItem : public engine::Cloneable<PropItem> {
public:
    std::uint8_t layer = 0;
    bool propMoveCheck = false;
    engine::GameObject* dragObj = nullptr;

    // Red while it can be dragged, white otherwise.
    void enableMove(bool enable);

    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

    // "prop_" + key + "_" + code.
    static std::string propName(std::int64_t propKey, int propIdx);
    // The owned-item key of such a name: the digits between the first and the second "_".
    static std::optional<std::int64_t> propKeyOf(const std::string& name);
};
