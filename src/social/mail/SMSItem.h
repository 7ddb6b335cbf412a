#pragma once
// One received message in the mailbox: a tick for deleting, a tap that opens the reader, and
// the sender's card.

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
class Toggle;
class UITexture;
}  // namespace engine

class SMSItem : public engine::Cloneable<SMSItem> {
public:
    std::int64_t smsIdx = 0;
    std::int64_t fromUserUid = 0;
    std::uint8_t fromLoginType = 0;
    std::string fromNick;
    engine::Label* nameLabel = nullptr;
    engine::Label* dateLabel = nullptr;
    engine::UITexture* userPic = nullptr;
    engine::UITexture* badgeImg = nullptr;
    engine::Toggle* toggleObj = nullptr;
    engine::GameObject* newPin = nullptr;

    bool unread() const;
    bool ticked() const;
    void clickOpenSMS();
    void itemToggle();
    void OnOtherUserInfo();

    void awake() override;
    void remap(const engine::CloneMap& map) override;
};
