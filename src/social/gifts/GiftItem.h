#pragma once
// One waiting gift in the gift box: a tick for collecting, and the sender's card.

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Label;
class Toggle;
class UITexture;
}  // namespace engine

class GiftItem : public engine::Cloneable<GiftItem> {
public:
    std::int64_t giftIdx = 0;
    std::int64_t fromUserUid = 0;  // -1: a gift no player sent (a bought pack)
    std::uint8_t fromLoginType = 0;
    std::string userName;
    engine::Toggle* toggleBtn = nullptr;
    engine::UITexture* userImg = nullptr;
    engine::UITexture* badgeImg = nullptr;
    engine::Label* giftInfolabel = nullptr;
    engine::Label* giftDate = nullptr;

    bool ticked() const;
    void OnOtherUserInfo();

    void awake() override;
    void remap(const engine::CloneMap& map) override;
};
