#pragma once
// The desktop's purchase sheet of the store: the product, its description and price, and
// Buy / Cancel. Buy answers true and hides the sheet; Cancel, or hiding the sheet any other
// way while a question is open, answers false. Template refs: "titleLabel", "descLabel",
// "priceLabel", "buyLabel", "cancelLabel"; buttons send "clickBuy" and "clickCancel".

#include <functional>

#include "engine/scene/Component.h"
#include "services/StoreBilling.h"

namespace engine {
class Label;
}

class StorePurchaseSheet : public engine::Cloneable<StorePurchaseSheet> {
public:
    using Answer = std::function<void(bool buy)>;

    engine::Label* titleLabel = nullptr;
    engine::Label* descLabel = nullptr;
    engine::Label* priceLabel = nullptr;
    engine::Label* buyLabel = nullptr;
    engine::Label* cancelLabel = nullptr;

    // Call after the sheet is shown. A question still open is answered false first.
    void ask(const StoreProduct& product, Answer answer);
    bool asking() const { return static_cast<bool>(answer_); }

    void clickBuy();
    void clickCancel();

    void awake() override;
    void onDisable() override;
    void remap(const engine::CloneMap& map) override;

private:
    void finish(bool buy);
    Answer answer_;
};
