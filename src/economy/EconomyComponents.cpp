/*
 * Connects the economy's component classes to the template system. For each class a name is
 * registered, mostly with a filler that receives the new component, its JSON properties and the
 * reference collector, and links template keys to the component's pointer fields. The fillers keep
 * no state of their own, so one serves every instance. The four groups use distinct names and
 * don't depend on each other's order; the shop group also installs a global hook. A key string
 * here must match the template's spelling exactly, because the compiler can't check it against the
 * field.
 */
#include "economy/EconomyComponents.h"

#include <nlohmann/json.hpp>

#include "economy/aquarium/LobbyFish.h"
#include "economy/aquarium/LobbyFishManager.h"
#include "economy/aquarium/PopupFish.h"
#include "economy/aquarium/PopupFishManager.h"
#include "economy/aquarium/PopupPropManager.h"
#include "economy/aquarium/PropDrag.h"
#include "economy/aquarium/PropItem.h"
#include "economy/aquarium/PropManager.h"
#include "core/Global.h"
#include "economy/collection/CollectItem.h"
#include "economy/collection/CollectPopup.h"
#include "economy/inventory/InvenBGItem.h"
#include "economy/inventory/InvenBadgeItem.h"
#include "economy/inventory/InvenFishItem.h"
#include "economy/inventory/InvenPopup.h"
#include "economy/inventory/InvenPropItem.h"
#include "economy/shop/BadgeItem.h"
#include "economy/shop/InAppItem.h"
#include "economy/shop/ShopBGItem.h"
#include "economy/shop/ShopFishItem.h"
#include "economy/shop/ShopPopup.h"
#include "economy/shop/ShopPropItem.h"
#include "engine/anim/Animator.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Toggle.h"
#include "engine/assets/TemplateFields.h"
#include "engine/ui/Label.h"

namespace {

using json = nlohmann::json;
using namespace engine::fields;

// The two fish managers are registered by name alone, so nothing from the template's properties
// reaches them here. Both fish classes link just an animator.
void registerAquarium() {
    reg<LobbyFish>("LobbyFish", [](LobbyFish& f, const json& p, engine::TemplateRefs& r) { link(r, p, "fishAnimator", f.fishAnimator); });
    reg<PopupFish>("PopupFish", [](PopupFish& f, const json& p, engine::TemplateRefs& r) { link(r, p, "fishAnimator", f.fishAnimator); });
    reg<LobbyFishManager>("LobbyFishManager");
    reg<PopupFishManager>("PopupFishManager");
    reg<PropDrag>("PropDrag", [](PropDrag& d, const json& p, engine::TemplateRefs&) {
        // The size is taken only from an array of exactly two entries: [120, 80] gives a size of
        // 120 by 80, while a missing key, a single number or [120] keeps the component's default.
        // The entries have to be numbers, since get<float> throws on a string or null.
        if (auto it = p.find("size"); it != p.end() && it->is_array() && it->size() == 2)
            d.size = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    });
    reg<PropItem>("PropItem", [](PropItem& i, const json& p, engine::TemplateRefs& r) { link(r, p, "dragObj", i.dragObj); });
    reg<PropManager>("PropManager", [](PropManager& m, const json& p, engine::TemplateRefs& r) {
        // The two layers use the same keys as in PopupPropManager below, but the move button label
        // and the layer button form are linked for this manager alone. A template shared by both
        // would leave those two keys unread in the popup.
        link(r, p, "propLayer1", m.propLayer1);
        link(r, p, "propLayer2", m.propLayer2);
        link(r, p, "moveBtnLabel", m.moveBtnLabel);
        link(r, p, "layerBtnForm", m.layerBtnForm);
    });
    reg<PopupPropManager>("PopupPropManager", [](PopupPropManager& m, const json& p, engine::TemplateRefs& r) {
        link(r, p, "propLayer1", m.propLayer1);
        link(r, p, "propLayer2", m.propLayer2);
    });
}

// The popup's fields come in sets of four, one set each for fish, background, prop and badge: tab
// label, item object, scroll view and list parent. With loadingObj that makes 4 x 4 + 1 = 17
// links, so a further kind of item needs all four of its own.
void registerInventory() {
    reg<InvenPopup>("InvenPopup", [](InvenPopup& v, const json& p, engine::TemplateRefs& r) {
        link(r, p, "fishTapLabel", v.fishTapLabel);
        link(r, p, "bgTapLabel", v.bgTapLabel);
        link(r, p, "propTapLabel", v.propTapLabel);
        link(r, p, "badgeTapLabel", v.badgeTapLabel);
        link(r, p, "loadingObj", v.loadingObj);
        link(r, p, "fishItemObj", v.fishItemObj);
        link(r, p, "bgItemObj", v.bgItemObj);
        link(r, p, "propItemObj", v.propItemObj);
        link(r, p, "badgeItemObj", v.badgeItemObj);
        link(r, p, "fishScrollView", v.fishScrollView);
        link(r, p, "bgScrollView", v.bgScrollView);
        link(r, p, "propScrollView", v.propScrollView);
        link(r, p, "badgeScrollView", v.badgeScrollView);
        link(r, p, "fishTrans", v.fishTrans);
        link(r, p, "bgTrans", v.bgTrans);
        link(r, p, "propTrans", v.propTrans);
        link(r, p, "badgeTrans", v.badgeTrans);
    });
    reg<InvenFishItem>("InvenFishItem", [](InvenFishItem& f, const json& p, engine::TemplateRefs& r) {
        link(r, p, "fishImg", f.fishImg);
        link(r, p, "classLabel", f.classLabel);
        link(r, p, "daysLabel", f.daysLabel);
        link(r, p, "limitLabel", f.limitLabel);
        link(r, p, "sellcoinLabel", f.sellcoinLabel);
        // Buttons are linked through their labels, and EconomyUi::showButton switches the label's
        // parent on or off. The label must therefore sit directly under the button object; with
        // another object in between, only that one would be hidden.
        link(r, p, "useBtnLabel", f.useBtnLabel);
        link(r, p, "sellBtnLabel", f.sellBtnLabel);
    });
    reg<InvenBGItem>("InvenBGItem", [](InvenBGItem& b, const json& p, engine::TemplateRefs& r) {
        link(r, p, "bgIcon", b.bgIcon);
        link(r, p, "nameLabel", b.nameLabel);
        link(r, p, "daysLabel", b.daysLabel);
        link(r, p, "useBtnLabel", b.useBtnLabel);
        link(r, p, "sellBtnLabel", b.sellBtnLabel);
    });
    reg<InvenPropItem>("InvenPropItem", [](InvenPropItem& i, const json& p, engine::TemplateRefs& r) {
        link(r, p, "propIcon", i.propIcon);
        // Props are the only inventory rows with layer toggles, one for each of the two prop
        // layers that the managers link.
        link(r, p, "layer1Toggle", i.layer1Toggle);
        link(r, p, "layer2Toggle", i.layer2Toggle);
        link(r, p, "nameLabel", i.nameLabel);
        link(r, p, "buyLabel", i.buyLabel);
        link(r, p, "useBtnLabel", i.useBtnLabel);
        link(r, p, "sellBtnLabel", i.sellBtnLabel);
    });
    reg<InvenBadgeItem>("InvenBadgeItem", [](InvenBadgeItem& b, const json& p, engine::TemplateRefs& r) {
        link(r, p, "badgeNameLabel", b.badgeNameLabel);
        link(r, p, "badgeUseDateLabel", b.badgeUseDateLabel);
        link(r, p, "badgeImg", b.badgeImg);
        // This row's key is equipBtnLabel where the other inventory rows use useBtnLabel, so a
        // template copied from one of them needs that key renamed.
        link(r, p, "equipBtnLabel", b.equipBtnLabel);
        link(r, p, "sellBtnLabel", b.sellBtnLabel);
    });
}

// The fields every shop row shares.
template <class Row>
void shopRow(Row& row, const json& p, engine::TemplateRefs& r) {
    // Row needs no common base class, just a buyBtnLabel field that link accepts; a row type
    // without one fails to compile. InAppItem links the same key itself, so a field added here
    // doesn't reach it.
    link(r, p, "buyBtnLabel", row.buyBtnLabel);
}

// Besides the factories, this installs Global::hooks.setShopType, which lets code that doesn't
// know ShopPopup choose how the shop opens. The hook writes a static member, so it works before
// any popup exists, and the chosen type stays until something sets it again.
void registerShop() {
    reg<ShopPopup>("ShopPopup", [](ShopPopup& s, const json& p, engine::TemplateRefs& r) {
        // Each entry pairs a template key with a pointer to member, not with an address inside one
        // popup. The table can therefore be built once, on the first fill, and serve every later
        // ShopPopup.
        static const std::pair<const char*, engine::Label* ShopPopup::*> labels[] = {
            {"titleLabel", &ShopPopup::titleLabel},       {"tabCreditLabel", &ShopPopup::tabCreditLabel},
            {"tabCollectLabel", &ShopPopup::tabCollectLabel}, {"tabBadgeLabel", &ShopPopup::tabBadgeLabel},
            {"tabFishLabel", &ShopPopup::tabFishLabel},   {"tabBgLabel", &ShopPopup::tabBgLabel},
            {"tabPropLabel", &ShopPopup::tabPropLabel},
        };
        // s.*field picks the member of this particular popup: the entry "titleLabel" links
        // s.titleLabel.
        for (const auto& [key, field] : labels) link(r, p, key, s.*field);
        // The objects need a table of their own because a pointer to member carries the field's
        // type, here GameObject* instead of Label*. The three Trans fields belong in it too, as
        // they are declared as game objects.
        static const std::pair<const char*, engine::GameObject* ShopPopup::*> objects[] = {
            {"inappItemObj", &ShopPopup::inappItemObj},   {"collectFishItemObj", &ShopPopup::collectFishItemObj},
            {"collectBGItemObj", &ShopPopup::collectBGItemObj}, {"collectPropItemObj", &ShopPopup::collectPropItemObj},
            {"badgeItemObj", &ShopPopup::badgeItemObj},   {"tabObj", &ShopPopup::tabObj},
            {"inappPnObj", &ShopPopup::inappPnObj},       {"collectPnObj", &ShopPopup::collectPnObj},
            {"badgePnObj", &ShopPopup::badgePnObj},       {"inappTrans", &ShopPopup::inappTrans},
            {"collectTrans", &ShopPopup::collectTrans},   {"badgeTrans", &ShopPopup::badgeTrans},
        };
        for (const auto& [key, field] : objects) link(r, p, key, s.*field);
        link(r, p, "inappSclView", s.inappSclView);
        link(r, p, "collSclView", s.collSclView);
        link(r, p, "badgeSclView", s.badgeSclView);
    });
    // Only the buy button's key is common to the shop rows. The remaining buy keys differ,
    // buyLabel for fish, buyPrice for backgrounds and props and buyPriceLabel for badges, so each
    // filler links its own.
    reg<ShopFishItem>("ShopFishItem", [](ShopFishItem& f, const json& p, engine::TemplateRefs& r) {
        shopRow(f, p, r);
        link(r, p, "iconImg", f.iconImg);
        link(r, p, "growthTimeLabel", f.growthTimeLabel);
        link(r, p, "growthClassLabel", f.growthClassLabel);
        link(r, p, "growthCoinLabel", f.growthCoinLabel);
        link(r, p, "buyLabel", f.buyLabel);
    });
    reg<ShopBGItem>("ShopBGItem", [](ShopBGItem& b, const json& p, engine::TemplateRefs& r) {
        shopRow(b, p, r);
        link(r, p, "bgImg", b.bgImg);
        link(r, p, "nameItem", b.nameItem);
        link(r, p, "dayNnight", b.dayNnight);
        link(r, p, "buyPrice", b.buyPrice);
    });
    reg<ShopPropItem>("ShopPropItem", [](ShopPropItem& i, const json& p, engine::TemplateRefs& r) {
        shopRow(i, p, r);
        link(r, p, "propImg", i.propImg);
        link(r, p, "nameItem", i.nameItem);
        link(r, p, "buyPrice", i.buyPrice);
    });
    reg<BadgeItem>("BadgeItem", [](BadgeItem& b, const json& p, engine::TemplateRefs& r) {
        shopRow(b, p, r);
        link(r, p, "iconImg", b.iconImg);
        link(r, p, "nameLabel", b.nameLabel);
        link(r, p, "daysLabel", b.daysLabel);
        link(r, p, "buyPriceLabel", b.buyPriceLabel);
    });
    reg<InAppItem>("InAppItem", [](InAppItem& i, const json& p, engine::TemplateRefs& r) {
        link(r, p, "iconImg", i.iconImg);
        link(r, p, "inappName", i.inappName);
        link(r, p, "inappCredit", i.inappCredit);
        link(r, p, "inappPrice", i.inappPrice);
        link(r, p, "buyBtnLabel", i.buyBtnLabel);
    });
    // The charge questions open the shop with its tabs hidden (see ShopPopup::shopType).
    Global::hooks.setShopType = [](Global::SHOP_OPEN_TYPE type) { ShopPopup::shopType = type; };
}

void registerCollection() {
    reg<CollectPopup>("CollectPopup", [](CollectPopup& c, const json& p, engine::TemplateRefs& r) {
        link(r, p, "collectItem", c.collectItem);
        link(r, p, "collectParent", c.collectParent);
        link(r, p, "collectScrollView", c.collectScrollView);
        link(r, p, "rewardBtnLabel", c.rewardBtnLabel);
        link(r, p, "rewardLabel", c.rewardLabel);
    });
    // Field and key share the spelling coolectImg, and the template must use it as well for the
    // picture to be linked.
    reg<CollectItem>("CollectItem", [](CollectItem& c, const json& p, engine::TemplateRefs& r) { link(r, p, "coolectImg", c.coolectImg); });
}

}  // namespace

// Call this before building any template that names one of these components, and before anything
// uses the setShopType hook.
void registerEconomyComponents() {
    registerAquarium();
    registerInventory();
    registerShop();
    registerCollection();
}
