#pragma once
// One friend request waiting for the player's answer: accept or refuse (no question), or
// open the asker's card. The row goes whatever the server answers.

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Label;
class UITexture;
}  // namespace engine

class FindItem : public engine::Cloneable<FindItem> {
public:
    std::int64_t friendUId = 0;
    std::uint8_t loginType = 0;
    std::string nickName;
    engine::UITexture* frImg = nullptr;
    engine::UITexture* badgeImg = nullptr;
    engine::Label* nameLabel = nullptr;

    void clickAccept();
    void clickCancel();
    void OnOtherUserInfo();

    void awake() override;
    void remap(const engine::CloneMap& map) override;

private:
    void answer(const char* endpoint, const char* idKey);
};
