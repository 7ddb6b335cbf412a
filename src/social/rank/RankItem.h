#pragma once
// One row of the ranking: rank, picture, badge, nickname and G-Coin; a tap opens the card.

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Label;
class UITexture;
}  // namespace engine

class RankItem : public engine::Cloneable<RankItem> {
public:
    engine::Label* rankLabel = nullptr;
    engine::Label* nameLabel = nullptr;
    engine::Label* giftLabel = nullptr;
    engine::UITexture* userPic = nullptr;
    engine::UITexture* badgePic = nullptr;
    std::int64_t userUid = 0;  // 0 for a row without a player
    std::string nick;

    void OnOtherUserInfo();

    void awake() override;
    void remap(const engine::CloneMap& map) override;
};
