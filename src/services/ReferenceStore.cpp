/*
 * Sells products through a JSON store server. initialize fetches the product list, purchase lets a
 * sheet confirm before it posts the order, and consume and pendingPurchases deal with purchases
 * already made. The account's id and key are read afresh for each of the last three kinds of
 * request. A purchase travels as a record with its signature, and consume reads the purchase token
 * back out of that record.
 */
#include "services/ReferenceStore.h"

#include <nlohmann/json.hpp>

#include "core/Log.h"
#include "core/StoreReceipt.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpRequest.h"

using nlohmann::json;

namespace {

engine::HttpRequest postJson(std::string url, const json& body) {
    engine::HttpRequest r;
    r.method = engine::HttpRequest::Method::POST;
    r.url = std::move(url);
    r.body = body.dump();
    r.contentType = "application/json";
    return r;
}

// The answer object of a successful exchange, or an empty object.
json answerOf(const engine::HttpResponse& res) {
    // Failures become an empty object, so callers can look up keys directly and treat a failed
    // exchange like an answer that lacks them.
    if (!res.ok()) return json::object();
    json j = json::parse(res.body, nullptr, false);
    return j.is_discarded() || !j.is_object() ? json::object() : j;
}

std::string text(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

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
                   json a = answerOf(res);
                   auto list = a.find("products");
                   // A missing list is reported as nullopt, whereas an empty array gives an empty
                   // product list. Entries that are not objects or have no id are left out below,
                   // as purchase identifies a product to the server by its id.
                   if (list == a.end() || !list->is_array()) {
                       Log::warn("store: no product list (status ", res.status, ")");
                       return done(std::nullopt);
                   }
                   std::vector<StoreProduct> products;
                   for (const json& p : *list)
                       if (p.is_object() && !text(p, "id").empty())
                           products.push_back({text(p, "id"), text(p, "title"), text(p, "description"), text(p, "price")});
                   done(std::move(products));
               },
               alive_);
}

// Nothing is posted until the sheet calls confirmed with true. Declining gives CANCELLED; a
// missing sheet or a refused order gives FAILED. done is called without a test, so it must not be
// empty.
void ReferenceStore::purchase(const StoreProduct& product, std::function<void(PurchaseOutcome, const StorePurchase&)> done) {
    std::weak_ptr<int> alive = alive_;
    auto confirmed = [this, alive, product, done](bool buy) {
        // The sheet can keep this callback while the player decides, and the store may be gone by
        // then, so the test comes before any use of http_ or account_.
        if (alive.expired()) return;
        if (!buy) return http_.defer([done] { done(PurchaseOutcome::CANCELLED, {}); });
        // Read when the player confirms, not when the sheet opens, so the order uses the account
        // of that moment. Without an account function the id is 0 and the key empty.
        auto [id, key] = account_ ? account_() : std::pair<std::int64_t, std::string>{0, {}};
        http_.send(postJson(base_ + "purchase", {{"uniqid", std::to_string(id)}, {"loginkey", key}, {"productId", product.id}}),
                   [done](const engine::HttpResponse& res) {
                       json a = answerOf(res);
                       StorePurchase p{text(a, "record"), text(a, "signature")};
                       // An "ok" without a record still counts as failed, because consume could
                       // not get a purchase token from it.
                       if (!a.value("ok", false) || p.record.empty()) {
                           Log::warn("store: purchase refused: ", text(a, "error"), " (status ", res.status, ")");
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
    // The server wants the token from inside the record, so a record that can't be parsed ends in
    // false without a request.
    auto receipt = StoreReceipt::parse(purchase.record);
    if (!receipt) {
        if (done) http_.defer([done] { done(false); });
        return;
    }
    auto [id, key] = account_ ? account_() : std::pair<std::int64_t, std::string>{0, {}};
    http_.send(postJson(base_ + "consume", {{"uniqid", std::to_string(id)}, {"loginkey", key}, {"purchaseToken", receipt->purchaseToken}}),
               [done](const engine::HttpResponse& res) {
                   // A failed exchange gives the empty object, whose absent "ok" reads as false.
                   if (done) done(answerOf(res).value("ok", false));
               },
               alive_);
}

// Asks the server for the account's purchases and returns them in the form consume takes. A failed
// request and an account with none both give an empty list, so the caller can't tell the two
// apart.
void ReferenceStore::pendingPurchases(std::function<void(std::vector<StorePurchase>)> done) {
    auto [id, key] = account_ ? account_() : std::pair<std::int64_t, std::string>{0, {}};
    http_.send(postJson(base_ + "purchases", {{"uniqid", std::to_string(id)}, {"loginkey", key}}),
               [done](const engine::HttpResponse& res) {
                   json a = answerOf(res);
                   std::vector<StorePurchase> list;
                   auto items = a.find("purchases");
                   if (items != a.end() && items->is_array())
                       for (const json& p : *items)
                           if (p.is_object()) list.push_back({text(p, "record"), text(p, "signature")});
                   done(std::move(list));
               },
               alive_);
}
