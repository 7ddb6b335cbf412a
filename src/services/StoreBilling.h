#pragma once
// The store as the game sees it: the coin packs it sells, its purchase sheet, the consume
// call that marks a purchase used, and the purchases made but not consumed yet. A phone
// build would put the platform's billing behind this interface; the desktop uses
// ReferenceStore. Every completion runs later on the main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct StoreProduct {
    std::string id;
    std::string title;        // localised by the store
    std::string description;
    std::string price;        // price text, currency included
};

// A purchase as the store hands it over: the record text and its signature.
struct StorePurchase {
    std::string record;
    std::string signature;
};

enum class PurchaseOutcome { PURCHASED, CANCELLED, FAILED };

class StoreBilling {
public:
    virtual ~StoreBilling() = default;

    // The products of `ids` the store sells, in the order of `ids`; nullopt when the store
    // cannot be reached.
    virtual void initialize(const std::vector<std::string>& ids,
                            std::function<void(std::optional<std::vector<StoreProduct>>)> done) = 0;
    // Shows the purchase sheet for `product`; `purchase` is set only for PURCHASED.
    virtual void purchase(const StoreProduct& product, std::function<void(PurchaseOutcome, const StorePurchase& purchase)> done) = 0;
    // Tells the store the purchase has been used; it is not handed over again.
    virtual void consume(const StorePurchase& purchase, std::function<void(bool ok)> done) = 0;
    // Purchases made and not consumed yet, oldest first (empty on failure).
    virtual void pendingPurchases(std::function<void(std::vector<StorePurchase>)> done) = 0;
};
