#pragma once
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

// The odds sheet: the paytable from the live tables each time it is shown, one row per
// paying run (the symbol's picture x the run's length = the pay), under its "content" object
// (a Grid), scrolled by the ScrollView above it if any; the first row names the return to
// player the server's machines are set to.
class OddsPopup : public engine::Cloneable<OddsPopup> {
public:
    static double returnToPlayer;  // from the server info; 0 = unknown
    engine::GameObject* content = nullptr;

    // The picture id that stands for score-list record `listKey` (the first symbol of the
    // first score-board row naming it), or -1.
    static int pictureOf(int listKey);
    void clickClose();
    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;
};
