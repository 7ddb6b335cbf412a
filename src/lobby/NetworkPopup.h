#pragma once
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Label;
}

// The blocking busy box shown while the game server is reconnected.
class NetworkPopup : public engine::Cloneable<NetworkPopup> {
public:
    engine::Label* mssLabel = nullptr;
    void setMssText(const std::string& label);
    void remap(const engine::CloneMap& map) override;
};
