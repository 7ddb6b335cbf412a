/*
 * Puts one question at a time to the player and passes the reply to the stored callback. Buy,
 * Cancel, hiding and a newer question all go through finish(), which answers at most once per
 * ask().
 */
#include "services/StorePurchaseSheet.h"

#include "core/Global.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"

void StorePurchaseSheet::awake() {
    registerHandler("clickBuy", [this] { clickBuy(); });
    registerHandler("clickCancel", [this] { clickCancel(); });
}

void StorePurchaseSheet::ask(const StoreProduct& product, Answer answer) {
    if (answer_) finish(false);
    answer_ = std::move(answer);
    // A product without a title shows its id instead.
    if (titleLabel) titleLabel->text = product.title.empty() ? product.id : product.title;
    if (descLabel) descLabel->text = product.description;
    if (priceLabel) priceLabel->text = product.price;
    if (buyLabel) buyLabel->text = Global::localize("SHOP_BUY");
    if (cancelLabel) cancelLabel->text = Global::localize("CANCEL");
}

void StorePurchaseSheet::clickBuy() {
    // Answer before hiding: hiding first would let onDisable() answer false to a purchase the
    // player accepted.
    finish(true);
    gameObject().setActive(false);
}

void StorePurchaseSheet::clickCancel() {
    finish(false);
    gameObject().setActive(false);
}

void StorePurchaseSheet::onDisable() { finish(false); }

void StorePurchaseSheet::finish(bool buy) {
    if (!answer_) return;
    // The member is emptied before the call, so the callback can ask() again without its new
    // question being wiped.
    Answer a = std::move(answer_);
    answer_ = nullptr;
    a(buy);
}

void StorePurchaseSheet::remap(const engine::CloneMap& map) {
    titleLabel = map.map(titleLabel);
    descLabel = map.map(descLabel);
    priceLabel = map.map(priceLabel);
    buyLabel = map.map(buyLabel);
    cancelLabel = map.map(cancelLabel);
}
