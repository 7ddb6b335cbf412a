#pragma once
#include "engine/scene/Component.h"

namespace engine {
class Label;
}

// The play scene's one-time tips panel: fills its text when shown; once hidden (by any
// means) the setting "INGAMETIPS" becomes 1 so it is not shown again.
class TipsForm : public engine::Cloneable<TipsForm> {
public:
    engine::Label* contentLabel = nullptr;
    void clickClose();
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void remap(const engine::CloneMap& map) override;
};
