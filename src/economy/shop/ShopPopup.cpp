/*
 * Builds the shop's lists by cloning row templates and switches between its three panels. The
 * first onEnable() runs setShop() for badges and coin packs; collection rows come from
 * setCollection(), which empties the shared list and fills it with one kind at a time. Each new
 * row gets its table key or product index first and is drawn after that. Later showings keep the
 * rows and only renew their texts through the checkLang methods.
 */
#include "economy/shop/ShopPopup.h"

#include "economy/EconomyUi.h"
#include "economy/shop/BadgeItem.h"
#include "economy/shop/InAppItem.h"
#include "economy/shop/ShopBGItem.h"
#include "economy/shop/ShopFishItem.h"
#include "economy/shop/ShopPropItem.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Toggle.h"
#include "lobby/PopupManager.h"
#include "rewards/purchase/IAPManager.h"

// Shared by the whole class, so it can be set before the popup is shown; onEnable() reads it each
// time.
Global::SHOP_OPEN_TYPE ShopPopup::shopType = Global::SHOP_OPEN_TYPE::NORMAL;

void ShopPopup::awake() {
    static const std::pair<const char*, void (ShopPopup::*)()> buttons[] = {
        {"clickOpenCredit", &ShopPopup::clickOpenCredit},   {"clickOpenCollect", &ShopPopup::clickOpenCollect},
        {"clickOpenBadge", &ShopPopup::clickOpenBadge},     {"clickCollTapFish", &ShopPopup::clickCollTapFish},
        {"clickCollTapBG", &ShopPopup::clickCollTapBG},     {"clickCollTapProp", &ShopPopup::clickCollTapProp},
        {"clickClose", &ShopPopup::clickClose},
    };
    // The function pointer is copied into the lambda because the handler runs long after this loop
    // has ended.
    for (const auto& [name, fn] : buttons) registerHandler(name, [this, fn = fn] { (this->*fn)(); });
}

void ShopPopup::remap(const engine::CloneMap& map) {
    for (engine::Label** l : {&titleLabel, &tabCreditLabel, &tabCollectLabel, &tabBadgeLabel, &tabFishLabel, &tabBgLabel, &tabPropLabel})
        map.fix(*l);
    // Game objects take the pointer that map() returns, while labels and scroll views are
    // corrected in place by fix().
    for (engine::GameObject** o : {&inappItemObj, &collectFishItemObj, &collectBGItemObj, &collectPropItemObj, &badgeItemObj, &tabObj,
                                   &inappPnObj, &collectPnObj, &badgePnObj, &inappTrans, &collectTrans, &badgeTrans})
        *o = map.map(*o);
    for (engine::ScrollView** v : {&inappSclView, &collSclView, &badgeSclView}) map.fix(*v);
}

void ShopPopup::onEnable() {
    static const std::pair<engine::Label* ShopPopup::*, const char*> captions[] = {
        {&ShopPopup::titleLabel, "SHOP_TITLE"},       {&ShopPopup::tabCreditLabel, "GIFT_TYPE_CREDIT"},
        {&ShopPopup::tabCollectLabel, "SHOP_TAP_ITEM"}, {&ShopPopup::tabBadgeLabel, "SHOP_TAP_BADGE"},
        {&ShopPopup::tabFishLabel, "SHOP_TAP_FISH"},  {&ShopPopup::tabBgLabel, "SHOP_TAP_BG"},
        {&ShopPopup::tabPropLabel, "SHOP_TAP_PROP"},
    };
    for (const auto& [field, key] : captions) EconomyUi::setText(this->*field, Global::localize(key));
    // At the first showing both lists are still empty and these calls find nothing; afterwards
    // they bring existing rows to the current language.
    checkLangBadge();
    checkLangItem();
    if (tabObj) tabObj->setActive(shopType != Global::SHOP_OPEN_TYPE::ONLY_SHOP);
    // Runs once per popup, so badge and coin-pack rows are not added twice and a later showing
    // keeps the panel last opened.
    if (!built_) {
        built_ = true;
        setShop();
        showPanel(inappPnObj);
    }
}

void ShopPopup::showPanel(engine::GameObject* panel) {
    for (engine::GameObject* p : {inappPnObj, collectPnObj, badgePnObj})
        if (p) p->setActive(p == panel);
}

// Badges come first because the coin-pack part returns early when the store is not ready, and the
// badges must not depend on it.
void ShopPopup::setShop() {
    if (badgeTrans && badgeItemObj) {
        for (const auto& [key, rec] : Global::gBadgeData) {
            // The template has to carry a BadgeItem, since the row is used straight away; the
            // other lists ask the same of their templates.
            auto* row = EconomyUi::addRow(*badgeItemObj, *badgeTrans).getComponent<BadgeItem>();
            row->badgeIdx = key;
            row->setItem();
        }
        EconomyUi::relayout(*badgeTrans, badgeSclView, true);
    }
    IAPManager* store = IAPManager::instance;
    if (!store || !store->inappOkInit || !inappTrans || !inappItemObj) return;
    for (std::size_t i = 0; i < store->m_List_Product.size(); ++i) {
        auto* row = EconomyUi::addRow(*inappItemObj, *inappTrans).getComponent<InAppItem>();
        // The position in the product list is what InAppItem later hands to Buy_Item(), and it
        // also picks the picture: the first product has index 0 and picture "sp0".
        row->inappIdx = static_cast<int>(i);
        // The store's own texts when it has reported them; until then the product id.
        const StoreProduct& product = store->m_List_Product[i];
        EconomyUi::setText(row->inappName, product.title.empty() ? product.id : product.title);
        EconomyUi::setText(row->inappCredit, product.description);
        EconomyUi::setText(row->inappPrice, product.price);
        EconomyUi::loadPicture(row->iconImg, "sp" + std::to_string(i), row->gameObject().lifetime());
    }
    EconomyUi::relayout(*inappTrans, inappSclView, true);
}

void ShopPopup::checkLangBadge() {
    if (!badgeTrans) return;
    for (const auto& child : badgeTrans->children())
        if (auto* row = child->getComponent<BadgeItem>()) row->checkLang();
}

// Gives null when the label is not set, has no parent or the parent has no toggle; callers check
// for that.
engine::Toggle* ShopPopup::toggleOf(engine::Label* label) const {
    engine::GameObject* parent = label ? label->gameObject().parent() : nullptr;
    return parent ? parent->getComponent<engine::Toggle>() : nullptr;
}

void ShopPopup::checkLangItem() {
    if (!collectTrans) return;
    // Rows are found by their base class, so one loop serves backgrounds and props through the
    // virtual checkLang().
    for (const auto& child : collectTrans->children())
        for (auto* row : child->getComponents<ShopRow>()) row->checkLang();  // fish rows have none
}

void ShopPopup::clickOpenCredit() {
    PopupManager::playButtonSound();
    showPanel(inappPnObj);
}

void ShopPopup::clickOpenBadge() {
    PopupManager::playButtonSound();
    showPanel(badgePnObj);
}

void ShopPopup::clickOpenCollect() {
    PopupManager::playButtonSound();
    showPanel(collectPnObj);
    // Rows already cleared may still hang under the list until they are destroyed, so they do not
    // count as content. If a live row exists, the list last chosen is kept; otherwise the fish are
    // built.
    bool empty = true;
    if (collectTrans)
        for (const auto& child : collectTrans->children())
            if (!child->isPendingDestroy()) empty = false;
    if (empty) setCollection(0);
}

// The type indexes the label array and must be 0, 1 or 2. A label without a toggle skips the check
// and builds its list at once.
void ShopPopup::subTab(int type) {
    // A toggle turned off by its group reports too: only the one turned on builds its list.
    engine::Label* labels[] = {tabFishLabel, tabBgLabel, tabPropLabel};
    if (engine::Toggle* t = toggleOf(labels[type]); t && !t->isOn()) return;
    PopupManager::playButtonSound();
    setCollection(type);
}

void ShopPopup::clickCollTapFish() { subTab(0); }
void ShopPopup::clickCollTapBG() { subTab(1); }
void ShopPopup::clickCollTapProp() { subTab(2); }

void ShopPopup::setCollection(int type) {
    if (!collectTrans) return;
    // All three kinds share this parent, so the old rows must go before new ones are added.
    EconomyUi::clearRows(*collectTrans);
    engine::Toggle* toggles[] = {toggleOf(tabFishLabel), toggleOf(tabBgLabel), toggleOf(tabPropLabel)};
    // Sets the toggles from the type, so they also agree when clickOpenCollect() opens the fish
    // list without a sub-tab tap.
    for (int i = 0; i < 3; ++i)
        if (toggles[i]) toggles[i]->setIsOn(i == type, false);
    switch (type) {
        case 0:
            if (collectFishItemObj)
                for (const auto& [key, rec] : Global::gItemFishData) {
                    auto* row = EconomyUi::addRow(*collectFishItemObj, *collectTrans).getComponent<ShopFishItem>();
                    row->fishCode = key;
                    row->setItem();
                }
            break;
        case 1:
            if (collectBGItemObj)
                for (const auto& [key, rec] : Global::gBGData) {
                    auto* row = EconomyUi::addRow(*collectBGItemObj, *collectTrans).getComponent<ShopBGItem>();
                    row->bgCode = key;
                    row->setItem();
                }
            break;
        default:
            if (collectPropItemObj)
                for (const auto& [key, rec] : Global::gPropData) {
                    auto* row = EconomyUi::addRow(*collectPropItemObj, *collectTrans).getComponent<ShopPropItem>();
                    row->propCode = key;
                    row->setItem();
                }
            break;
    }
    EconomyUi::relayout(*collectTrans, collSclView, false);
    resetCollectTrans();
}

// The scroll position is reset after kResetDelay instead of at once, following the rebuild of the
// rows.
void ShopPopup::resetCollectTrans() { invoke("repostionCollectScollView", kResetDelay, [this] { repostionCollectScollView(); }); }

void ShopPopup::repostionCollectScollView() {
    if (collSclView) collSclView->resetPosition();
}

void ShopPopup::clickClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("ShopPopup");
}
