#pragma once
// One card of the collection grid: its suit and its picture ("card_back" until held).
#include "core/Global.h"
#include "engine/scene/Component.h"

namespace engine {
class UITexture;
}

class CollectItem : public engine::Cloneable<CollectItem> {
public:
    Global::COLLECT_TYPE collType = Global::COLLECT_TYPE::NONE;
    engine::UITexture* coolectImg = nullptr;
    std::string pictureName;  // the picture last asked for

    void showPicture(const std::string& name);
    void remap(const engine::CloneMap& map) override;
};
