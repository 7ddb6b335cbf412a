#include "services/ReferenceStore.h"

#include <nlohmann/json.hpp>

#include "core/Log.h"
#include "core/StoreReceipt.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpRequest.h"
#include "services/JsonExchange.h"

using nlohmann::json;
using services::postJson;
using services::textOf;

namespace {

// The answer object of a successful exchange, or an empty object.
json answerOrEmpty(const engine::HttpResponse& res) { return services::answerOf(res).value_or(json::object()); }

}  // namespace

ReferenceStore::ReferenceStore(engine::HttpClient& http, std::string baseUrl, Sheet sheet, Account account)
    : http_(http), base_(std::move(baseUrl)), sheet_(std::move(sheet)), account_(std::move(account)) {
    // Endpoint names are appended directly to the base, so it has to end in a slash; an empty base
    // becomes "/".
    if (base_.empty() || base_.back() != '/') base_.push_back('/');
}

ReferenceStore::~ReferenceStore() = default;

void ReferenceStore::initialize(const std::vector<std::string>& ids,
                                std::function<void(std::optional<std::vector<StoreProduct>>)> done) {
    http_.send(postJson(base_ + "products", {{"ids", ids}}),
               [done](const engine::HttpResponse& res) {
                   json a = answerOrEmpty(res);
                   auto list = a.find("products");
                   if (list == a.end() || !list->is_array()) {
                       Log::warn("store: no product list (status ", res.status, ")");
                       return done(std::nullopt);
                   }
                   std::vector<StoreProduct> products;
                   for (const json& p : *list)
                       if (p.is_object() && !textOf(p, "id").empty())
                           products.push_back({textOf(p, "id"), textOf(p, "title"), textOf(p, "description"), textOf(p, "price")});
                   done(std::move(products));
               },
               alive_);
}

void ReferenceStore::purchase(const StoreProduct& product, std::function<void(PurchaseOutcome, const StorePurchase&)> done) {
    std::weak_ptr<int> alive = alive_;
    auto confirmed = [this, alive, product, done](bool buy) {
        if (alive.expired()) return;
        if (!buy) return http_.defer([done] { done(PurchaseOutcome::CANCELLED, {}); });
        auto [id, key] = account_ ? account_() : std::pair<std::int64_t, std::string>{0, {}};
        http_.send(postJson(base_ + "purchase", {{"uniqid", std::to_string(id)}, {"loginkey", key}, {"productId", product.id}}),
                   [done](const engine::HttpResponse& res) {
                       json a = answerOrEmpty(res);
                       StorePurchase p{textOf(a, "record"), textOf(a, "signature")};
                       if (!a.value("ok", false) || p.record.empty()) {
                           Log::warn("store: purchase refused: ", textOf(a, "error"), " (status ", res.status, ")");
                           return done(PurchaseOutcome::FAILED, {});
                       }
                       done(PurchaseOutcome::PURCHASED, p);
                   },
                   alive_);
    };
    if (!sheet_) return http_.defer([done] { done(PurchaseOutcome::FAILED, {}); });
    sheet_(product, confirmed);
}

void ReferenceStore::consume(const StorePurchase& purchase, std::function<void(bool ok)> done) {
    auto receipt = StoreReceipt::parse(purchase.record);
    if (!receipt) {
        if (done) http_.defer([done] { done(false); });
        return;
    }
    auto [id, key] = account_ ? account_() : std::pair<std::int64_t, std::string>{0, {}};
    http_.send(postJson(base_ + "consume", {{"uniqid", std::to_string(id)}, {"loginkey", key}, {"purchaseToken", receipt->purchaseToken}}),
               [done](const engine::HttpResponse& res) {
                   if (done) done(answerOrEmpty(res).value("ok", false));
               },
               alive_);
}

void ReferenceStore::pendingPurchases(std::function<void(std::vector<StorePurchase>)> done) {
    auto [id, key] = account_ ? account_() : std::pair<std::int64_t, std::string>{0, {}};
    http_.send(postJson(base_ + "purchases", {{"uniqid", std::to_string(id)}, {"loginkey", key}}),
               [done](const engine::HttpResponse& res) {
                   json a = answerOrEmpty(res);
                   std::vector<StorePurchase> list;
                   auto items = a.find("purchases");
                   if (items != a.end() && items->is_array())
                       for (const json& p : *items)
                           if (p.is_object()) list.push_back({textOf(p, "record"), textOf(p, "signature")});
                   done(std::move(list));
               },
               alive_);
}
