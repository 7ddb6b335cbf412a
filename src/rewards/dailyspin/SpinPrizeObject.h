#pragma once
// One segment of the daily prize wheel: its prize index and its label.

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Label;
}

class SpinPrizeObject : public engine::Cloneable<SpinPrizeObject> {
public:
    std::int32_t index_ = 0;
    engine::Label* uiText = nullptr;

    std::string text() const;
    void setText(const std::string& value);

    void remap(const engine::CloneMap& map) override;
};
