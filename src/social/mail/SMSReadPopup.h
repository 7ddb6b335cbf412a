#pragma once
// The message reader ("SMSReadPopup"): one message, with delete and reply. It hides the
// mailbox while it shows and decides what shows after it.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
class UITexture;
}  // namespace engine

class SMSReadPopup : public engine::Cloneable<SMSReadPopup> {
public:
    std::int64_t smsIdx = 0;
    std::string fromNick;
    engine::UITexture* userImg = nullptr;
    engine::UITexture* badgeImg = nullptr;
    engine::Label* userNameLabel = nullptr;
    engine::Label* smsContentLabel = nullptr;
    engine::Label* delBtnLabel = nullptr;
    engine::Label* writeBtnLabel = nullptr;
    engine::GameObject* loadingObj = nullptr;

    void getSMSString();
    void clickDelete();
    void clickWrite();
    void clickClose();

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    bool loading() const;
};
