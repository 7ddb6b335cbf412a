/*
 * Serves four JSON calls that list, sell, consume and look up coin packs. A purchase makes a
 * receipt with a random order id and token, signs its record text and stores both as one order
 * row; the later calls read or mark that row. Apart from the product list, each handler first asks
 * WebApi whether the request names a signed-in player and works only on that player's rows. A
 * refusal is an ordinary answer with "ok" false; status 400 is kept for a body that is not a JSON
 * object.
 */
#include "web/StoreService.h"

#include <openssl/rand.h>

#include <nlohmann/json.hpp>

#include "config/ServerConfig.h"
#include "core/StoreReceipt.h"
#include "crypto/StoreSigner.h"
#include "storage/Database.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/HttpListener.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {

// Two digits per byte, high half first: 0xAF becomes "af", so 10 bytes give 20 characters.
std::string randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes));
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

json refused(const char* why) { return json{{"ok", false}, {"error", why}}; }

}  // namespace

StoreService::StoreService(const ServerConfig& config, PlayerStore& store, const StoreSigner& signer, WebApi& api)
    : config_(config), store_(store), signer_(signer), api_(api) {}

void StoreService::install(HttpListener& http) {
    using Handler = json (StoreService::*)(const json&);
    struct Entry {
        const char* path;
        Handler fn;
    };
    static const Entry entries[] = {
        {"/store/products", &StoreService::products},
        {"/store/purchase", &StoreService::purchase},
        {"/store/consume", &StoreService::consume},
        {"/store/purchases", &StoreService::purchases},
    };
    for (const Entry& e : entries) {
        // The lambda outlives this loop, so it holds its own copy of `e`; it also holds `this`, so
        // the service must live as long as the listener can call it.
        http.post(e.path, [this, e](const HttpRequest& req, HttpResponse& res) {
            // With exceptions off, bad JSON comes back as a discarded value, which the next test
            // catches.
            json body = json::parse(req.body, nullptr, false);
            if (body.is_discarded() || !body.is_object()) {
                res.status = 400;
                res.set(R"({"ok":false,"error":"not a JSON object"})", "application/json");
                return;
            }
            json answer = (this->*e.fn)(body);
            res.set(answer.dump(), "application/json");
        });
    }
}

json StoreService::products(const json& req) {
    json list = json::array();
    auto ids = req.find("ids");
    // A missing or malformed "ids" gives an empty list, not a refusal.
    if (ids == req.end() || !ids->is_array()) return json{{"products", list}};
    for (const json& id : *ids) {
        if (!id.is_string()) continue;
        for (const StoreProduct& p : config_.storeProducts)
            if (p.id == id.get_ref<const std::string&>())
                list.push_back({{"id", p.id}, {"title", p.title}, {"description", p.description}, {"price", p.price}});
    }
    return json{{"products", list}};
}

json StoreService::purchase(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!api_.signedIn(req, id, answer)) return refused("not signed in");
    const std::string product = jsonText(req, "productId");
    bool known = false;
    for (const StoreProduct& p : config_.storeProducts) known = known || p.id == product;
    if (!known) return refused("unknown product");

    StoreReceipt receipt{"BW." + randomHex(10), product, id, api_.now(), randomHex(16)};
    const std::string record = receipt.toRecord();
    const std::string signature = signer_.sign(record);
    // Signing comes before the insert, so a failed signature leaves no order behind.
    if (signature.empty()) return refused("cannot sign");
    store_.writes().run([&](Database& db) {
        db.prepare("INSERT INTO store_orders(order_id, token, player_id, product, record, signature, at) VALUES (?,?,?,?,?,?,?)")
            .bind(1, receipt.orderId)
            .bind(2, receipt.purchaseToken)
            .bind(3, id)
            .bind(4, product)
            .bind(5, record)
            .bind(6, signature)
            .bind(7, receipt.purchaseTime)
            .exec();
    });
    return json{{"ok", true}, {"record", record}, {"signature", signature}};
}

json StoreService::consume(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!api_.signedIn(req, id, answer)) return refused("not signed in");
    const std::string token = jsonText(req, "purchaseToken");
    const bool found = store_.writes().run([&](Database& db) {
        // The token must belong to the asking player. The consumed flag is not part of the match,
        // so repeating the call for the same purchase answers ok again.
        Statement& s = db.prepare("UPDATE store_orders SET consumed = 1 WHERE token = ? AND player_id = ? RETURNING id");
        s.bind(1, token).bind(2, id);
        const bool hit = s.step();
        s.reset();
        return hit;
    });
    return found ? json{{"ok", true}} : refused("no such purchase");
}

json StoreService::purchases(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!api_.signedIn(req, id, answer)) return refused("not signed in");
    json list = json::array();
    auto db = store_.pool().lease();
    // Record and signature go out as stored, oldest first; nothing is signed again.
    Statement& s = db->prepare("SELECT record, signature FROM store_orders WHERE player_id = ? AND consumed = 0 ORDER BY id");
    s.bind(1, id);
    while (s.step()) list.push_back({{"record", s.columnText(0)}, {"signature", s.columnText(1)}});
    s.reset();
    return json{{"ok", true}, {"purchases", list}};
}

}  // namespace server
