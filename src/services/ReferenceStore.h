#pragma once
// The store of the reference server (plain JSON under <base>: products, purchase, consume,
// purchases) over the engine's HTTP client. The buyer is the signed-in player, whose id and
// login key `account` supplies at each call. A purchase first asks the player through
// `sheet` (the desktop's purchase sheet); only a confirmed sheet reaches the store.
// Requests in flight are dropped with this object.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "services/StoreBilling.h"

namespace engine {
class HttpClient;
}

class ReferenceStore final : public StoreBilling {
public:
    using Sheet = std::function<void(const StoreProduct& product, std::function<void(bool buy)> answer)>;
    using Account = std::function<std::pair<std::int64_t, std::string>()>;  // (player id, login key)

    // `baseUrl` e.g. "http://127.0.0.1:9090/store/" (a missing '/' is added).
    ReferenceStore(engine::HttpClient& http, std::string baseUrl, Sheet sheet, Account account);
    ~ReferenceStore() override;

    void initialize(const std::vector<std::string>& ids,
                    std::function<void(std::optional<std::vector<StoreProduct>>)> done) override;
    void purchase(const StoreProduct& product, std::function<void(PurchaseOutcome, const StorePurchase&)> done) override;
    void consume(const StorePurchase& purchase, std::function<void(bool ok)> done) override;
    void pendingPurchases(std::function<void(std::vector<StorePurchase>)> done) override;

private:
    engine::HttpClient& http_;
    std::string base_;
    Sheet sheet_;
    Account account_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
