#pragma once
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

// The odds sheet: lists the paytable (Global::gscListData) each time it is shown, one row per
// entry under its "content" object (a Grid), scrolled by the ScrollView above it if any.
class OddsPopup : public engine::Cloneable<OddsPopup> {
public:
    engine::GameObject* content = nullptr;
    void clickClose();
    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;
};
