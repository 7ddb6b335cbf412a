/*
 * Turns a signed store record into a gift of medals for the signed-in player. The checks run from
 * the signature to the contents to the buyer, and the write starts only when all have passed, so a
 * refused record does not use up its order id. The insert into purchases then decides whether the
 * order is new, and the gift depends on its result.
 */
#include "lobby/PurchaseFeature.h"

#include <nlohmann/json.hpp>

#include "config/ServerConfig.h"
#include "core/Log.h"
#include "core/StoreReceipt.h"
#include "crypto/StoreSigner.h"
#include "storage/Database.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {

// Gifts from the store carry this sender; the gift box offers them as an unlocked pack.
constexpr std::int64_t kStoreSender = -1;

json refusal(const char* code, const char* msg) { return json{{"code", code}, {"msg", msg}}; }

}  // namespace

PurchaseFeature::PurchaseFeature(LobbyContext& context, std::string publicKeyPem)
    : ctx_(context), publicKeyPem_(std::move(publicKeyPem)) {}

std::vector<LobbyFeature::Route> PurchaseFeature::routes() {
    return {{"AndroidInApp.php", [this](const json& req) { return report(req); }}};
}

json PurchaseFeature::report(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    const std::string record = jsonText(req, "orign");
    const std::string signature = jsonText(req, "signature");
    if (record.empty() || record.size() > 4096) return refusal("E1", "The purchase record is missing.");
    // The signature covers the record text exactly as received, so it is checked before parsing;
    // no field of an unsigned record is used.
    if (!StoreReceipt::verify(publicKeyPem_, record, signature)) return refusal("E6", "The purchase record is not signed by the store.");
    auto receipt = StoreReceipt::parse(record);
    if (!receipt) return refusal("E1", "The purchase record cannot be read.");
    // Points into the configuration's product list, not to a copy. The medals delivered come from
    // this entry and not from the record.
    const StoreProduct* product = nullptr;
    for (const StoreProduct& p : ctx_.config.storeProducts)
        if (p.id == receipt->productId) product = &p;
    if (!product) return refusal("E7", "The store does not sell this product.");
    // The buyer's id is part of the signed record, so a record cannot be redeemed from a different
    // account.
    if (receipt->playerId != id) return refusal("E8", "This purchase belongs to another player.");

    const std::int64_t now = ctx_.api.now();
    const bool credited = ctx_.store.writes().run([&](Database& db) {
        // For an order id already present the insert does nothing and returns no row, so fresh is
        // false and no gift is made. Insert and gift must stay in one operation, or a failure
        // between them could leave an order recorded but unpaid.
        Statement& ins = db.prepare(
            "INSERT INTO purchases(order_id, player_id, product, medals, at) VALUES (?,?,?,?,?) "
            "ON CONFLICT(order_id) DO NOTHING RETURNING id");
        ins.bind(1, receipt->orderId).bind(2, id).bind(3, product->id).bind(4, product->medals).bind(5, now);
        const bool fresh = ins.step();
        ins.reset();
        if (fresh) PlayerStore::deliverGift(db, GiftDelivery{id, kStoreSender, GiftKind::CREDIT, product->medals}, now);
        return fresh;
    });
    if (!credited) return refusal("E2", "This purchase has already been delivered.");
    ctx_.store.pollCountsChanged(id);
    BW_LOG_INFO("store: order ", receipt->orderId, " (", product->id, ") delivered to player ", id);
    // Counted after the write, so the number includes the gift just delivered.
    return json{{"code", "S0"}, {"giftcnt", std::to_string(ctx_.store.giftCount(id))}};
}

// The signer is needed only for its public key; the feature keeps that text and the signer is
// dropped on return. When it cannot be opened the endpoint is still registered and goes on
// answering.
std::unique_ptr<LobbyFeature> makePurchaseFeature(LobbyContext& context) {
    std::string error;
    auto signer = StoreSigner::open(context.config, error);
    if (!signer) {
        // Without the key no record can be checked: every report is refused as unsigned.
        BW_LOG_ERROR("store: ", error);
        return std::make_unique<PurchaseFeature>(context, std::string());
    }
    return std::make_unique<PurchaseFeature>(context, signer->publicKeyPem());
}

}  // namespace server
