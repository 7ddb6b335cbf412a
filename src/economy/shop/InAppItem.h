#pragma once
// A coin pack of the shop, one per store product (`inappIdx` into IAPManager's list): its
// picture "sp<i>", title, description and price as the store reports them. Buying goes to
// the store; when no purchase starts the player hears the store is not ready.
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Label;
class UITexture;
}  // namespace engine

class InAppItem : public engine::Cloneable<InAppItem> {
public:
    int inappIdx = 0;
    std::string inappCode;
    engine::UITexture* iconImg = nullptr;
    engine::Label* inappName = nullptr;
    engine::Label* inappCredit = nullptr;
    engine::Label* inappPrice = nullptr;
    engine::Label* buyBtnLabel = nullptr;

    void clickBuy();

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;
};
