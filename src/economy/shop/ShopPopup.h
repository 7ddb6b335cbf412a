#pragma once
// The shop ("ShopPopup"): coin packs from the store, collection items (fish, backgrounds,
// props, from the item tables in table order) and badges. Every row stays buyable; what
// the player owns is the inventory's. The badge and coin-pack lists are built at the first
// showing; the item list on the first opening of its tab and again at every sub-tab.
// `shopType` ONLY_SHOP (set when a charge question leads here) hides the main tabs; the
// lobby's shop button sets it back. Kept by the popup registry. Main thread only.
#include "core/Global.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
class ScrollView;
class Toggle;
}  // namespace engine

class ShopPopup : public engine::Cloneable<ShopPopup> {
public:
    static Global::SHOP_OPEN_TYPE shopType;
    static constexpr float kResetDelay = 0.02f;

    engine::Label* titleLabel = nullptr;
    engine::Label* tabCreditLabel = nullptr;
    engine::Label* tabCollectLabel = nullptr;
    engine::Label* tabBadgeLabel = nullptr;
    engine::Label* tabFishLabel = nullptr;  // each sub-tab label's parent is its toggle
    engine::Label* tabBgLabel = nullptr;
    engine::Label* tabPropLabel = nullptr;
    engine::GameObject* inappItemObj = nullptr;
    engine::GameObject* collectFishItemObj = nullptr;
    engine::GameObject* collectBGItemObj = nullptr;
    engine::GameObject* collectPropItemObj = nullptr;
    engine::GameObject* badgeItemObj = nullptr;
    engine::GameObject* tabObj = nullptr;
    engine::GameObject* inappPnObj = nullptr;
    engine::GameObject* collectPnObj = nullptr;
    engine::GameObject* badgePnObj = nullptr;
    engine::ScrollView* inappSclView = nullptr;
    engine::ScrollView* collSclView = nullptr;
    engine::ScrollView* badgeSclView = nullptr;
    engine::GameObject* inappTrans = nullptr;
    engine::GameObject* collectTrans = nullptr;
    engine::GameObject* badgeTrans = nullptr;

    void setShop();
    // 0 fish, 1 backgrounds, 2 props.
    void setCollection(int type);
    void clickOpenCredit();
    void clickOpenCollect();
    void clickOpenBadge();
    void clickCollTapFish();
    void clickCollTapBG();
    void clickCollTapProp();
    void clickClose();
    void checkLangBadge();
    void checkLangItem();
    void resetCollectTrans();
    void repostionCollectScollView();

    void awake() override;
    void onEnable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void showPanel(engine::GameObject* panel);
    void subTab(int type);
    engine::Toggle* toggleOf(engine::Label* label) const;
    bool built_ = false;
};
