#pragma once
// The hit effects shown over the wheel (one copy of the remote "HitAction" template per
// play scene). The scoring plays hitAnimator[i]; each effect hides itself at its end.
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class Animator;
}

class HitAction : public engine::Cloneable<HitAction> {
public:
    static HitAction* instance;
    std::vector<engine::Animator*> hitAnimator;

    void awake() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;
};
