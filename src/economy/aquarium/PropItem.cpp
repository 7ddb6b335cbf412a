/*
 * Switches a placed prop between still and movable, and packs its owned-item key into the object
 * name and reads it back. The name is how PropManager finds a prop to remove and learns which key
 * to save.
 */
#include "economy/aquarium/PropItem.h"

#include <charconv>

#include "economy/aquarium/PropDrag.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Widget.h"

namespace {
constexpr engine::Color kMovable{255, 0, 0, 255};
constexpr engine::Color kStill{255, 255, 255, 255};
}  // namespace

void PropItem::onEnable() {
    propMoveCheck = false;
    enableMove(false);
}

void PropItem::remap(const engine::CloneMap& map) { dragObj = map.map(dragObj); }

void PropItem::enableMove(bool enable) {
    for (auto* w : gameObject().getComponentsInChildren<engine::Widget>(true)) w->color = enable ? kMovable : kStill;
    // Without a separate handle object the prop's own object is searched for the PropDrag.
    engine::GameObject* handle = dragObj ? dragObj : &gameObject();
    if (auto* drag = handle->getComponent<PropDrag>()) drag->dragOn = enable;
}

std::string PropItem::propName(std::int64_t propKey, int propIdx) {
    return "prop_" + std::to_string(propKey) + "_" + std::to_string(propIdx);
}

std::optional<std::int64_t> PropItem::propKeyOf(const std::string& name) {
    const std::size_t first = name.find('_');
    if (first == std::string::npos) return std::nullopt;
    const std::size_t second = name.find('_', first + 1);
    const char* begin = name.data() + first + 1;
    // With no second "_" the digits may run to the end of the name.
    const char* end = second == std::string::npos ? name.data() + name.size() : name.data() + second;
    std::int64_t key = 0;
    auto r = std::from_chars(begin, end, key);
    // The whole stretch must be a number that fits 64 bits: "prop_1234_7" gives 1234, while
    // "prop_12a_7", "prop__7" and an overflowing key give nullopt.
    if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return key;
}
