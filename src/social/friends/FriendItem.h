#pragma once
// One friend in the friend list: opens the message form, the coin-sending form or the
// friend's card, or removes the friend after a question.

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Label;
class UITexture;
}  // namespace engine

class FriendItem : public engine::Cloneable<FriendItem> {
public:
    std::int64_t friendUId = 0;
    std::uint8_t loginType = 0;
    std::string nickName;  // as the server sent it (the label shows it escaped)
    engine::UITexture* frImg = nullptr;
    engine::UITexture* badgeImg = nullptr;
    engine::Label* nameLabel = nullptr;

    void clickDeleteFriend();
    void deleteFriend();
    void clickSendSMS();
    void clickSendCoin();
    void OnOtherUserInfo();

    void awake() override;
    void remap(const engine::CloneMap& map) override;
};
