// The store stand-in and the purchase report against the real server: signed records,
// every way a record can be replayed or forged, and one receipt reported twice at once.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "ServerHarness.h"
#include "core/StoreReceipt.h"
#include "crypto/StoreSigner.h"

namespace {

using nlohmann::json;
using testing_server::Harness;

// Gives a missing answer and an answer without a code texts of their own, so a failed comparison
// shows which it was.
std::string code(const std::optional<json>& j) { return j ? j->value("code", std::string("<none>")) : "<transport>"; }

// One number the query yields from the server's database.
std::int64_t scalar(Harness& h, const std::string& sql) { return h.scalar(sql); }

// The store endpoints take and give plain JSON, without the envelope of the web API. Any status
// but 200 becomes {"transport": status}, or -1 without a response. That object has no "ok", so the
// default a caller passes to value("ok", ...) decides how a lost answer counts.
json store(Harness& h, const std::string& path, const json& body) {
    httplib::Client cli("127.0.0.1", h.srv().httpPort());
    auto res = cli.Post(("/store/" + path).c_str(), body.dump(), "application/json");
    if (!res || res->status != 200) return json{{"transport", res ? res->status : -1}};
    return json::parse(res->body, nullptr, false);
}

struct Buyer {
    std::int64_t id;
    std::string key;
    json keys() const { return {{"uniqid", std::to_string(id)}, {"loginkey", key}}; }
    json with(json extra) const {
        json j = keys();
        // Members of `extra` replace those of the same name, so a test can also override the id or
        // the key.
        j.update(extra);
        return j;
    }
};

// A record the store signed for `buyer`: (record, signature).
std::pair<std::string, std::string> buy(Harness& h, const Buyer& buyer, const std::string& product) {
    // An EXPECT does not stop the test, so a refused purchase goes on as two empty strings. The
    // dump shows the store's answer.
    json a = store(h, "purchase", buyer.with({{"productId", product}}));
    EXPECT_TRUE(a.value("ok", false)) << a.dump();
    return {a.value("record", std::string()), a.value("signature", std::string())};
}

// The record is passed on as the exact text the store returned, because the signature was made
// over that text.
std::optional<json> report(Harness& h, const Buyer& who, const std::string& record, const std::string& signature) {
    return h.post("AndroidInApp.php", {{"uniqid", who.id}, {"loginkey", who.key}, {"orign", record}, {"signature", signature}});
}

TEST(StoreService, SellsTheConfiguredPacksAndSignsEachPurchaseForItsBuyer) {
    Harness h;
    auto [id, key] = h.signUp("sheetbuyer");
    Buyer b{id, key};
    // An unknown id is left out of the answer without failing the request, and the rest keep the
    // order asked for: pack2 comes before pack1.
    json products = store(h, "products", {{"ids", {"brinewick.ccoin.pack2", "no.such.pack", "brinewick.ccoin.pack1"}}});
    ASSERT_EQ(products["products"].size(), 2u);
    EXPECT_EQ(products["products"][0]["id"], "brinewick.ccoin.pack2");
    EXPECT_EQ(products["products"][0]["price"], "$4.99");

    // The default is true here, so an answer without "ok", such as a transport error, fails the
    // check instead of passing as a refusal.
    EXPECT_FALSE(store(h, "purchase", {{"uniqid", std::to_string(id)}, {"loginkey", "stale"}, {"productId", "brinewick.ccoin.pack1"}})
                     .value("ok", true));
    EXPECT_FALSE(store(h, "purchase", b.with({{"productId", "no.such.pack"}})).value("ok", true));

    auto [record, signature] = buy(h, b, "brinewick.ccoin.pack1");
    EXPECT_TRUE(StoreReceipt::verify(h.srv().storePublicKey(), record, signature));
    auto receipt = StoreReceipt::parse(record);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->playerId, id);
    EXPECT_EQ(receipt->productId, "brinewick.ccoin.pack1");
    // The harness clock moves only when a test moves it, so the time can be compared exactly.
    EXPECT_EQ(receipt->purchaseTime, h.now);

    // Owned until consumed, and only its buyer can consume it.
    EXPECT_EQ(store(h, "purchases", b.keys())["purchases"].size(), 1u);
    auto [otherId, otherKey] = h.signUp("sheetother");
    Buyer other{otherId, otherKey};
    EXPECT_FALSE(store(h, "consume", other.with({{"purchaseToken", receipt->purchaseToken}})).value("ok", true));
    EXPECT_TRUE(store(h, "consume", b.with({{"purchaseToken", receipt->purchaseToken}})).value("ok", false));
    EXPECT_EQ(store(h, "purchases", b.keys())["purchases"].size(), 0u);

    // The public half is written beside the private key for clients.
    std::ifstream pub(server::StoreSigner::keyFileOf(h.config) + ".pub");
    std::string pem((std::istreambuf_iterator<char>(pub)), std::istreambuf_iterator<char>());
    // The whole file is compared, so it must hold the same text the server reports, down to the
    // last line break.
    EXPECT_EQ(pem, h.srv().storePublicKey());
}

// The second start builds a new Server on the same data folder. With a new key, records signed
// before the restart would no longer verify.
TEST(StoreService, TheSigningKeySurvivesARestart) {
    Harness h;
    const std::string first = h.srv().storePublicKey();
    h.stop();
    ASSERT_TRUE(h.start());
    EXPECT_EQ(h.srv().storePublicKey(), first);
}

// One genuine purchase is credited first; then each case is reported, and the tables must still
// show that single credit.
TEST(InAppReport, CreditsAGenuineRecordOnceAndRefusesEveryReplayOrForgery) {
    Harness h;
    auto [id, key] = h.signUp("payer");
    auto [otherId, otherKey] = h.signUp("bystander");
    Buyer payer{id, key}, other{otherId, otherKey};
    auto [record, signature] = buy(h, payer, "brinewick.ccoin.pack2");
    auto receipt = *StoreReceipt::parse(record);

    // Records signed with the real key for what the store never sells, and by another key.
    std::string error;
    // Opened from the server's own configuration, this signer has the store's key. Its signatures
    // pass, so the E7 and E1 cases reach the checks on the record's content.
    auto signer = server::StoreSigner::open(h.config, error);
    ASSERT_TRUE(signer) << error;
    StoreReceipt unsold = receipt;
    unsold.orderId = "BW.unsold";
    unsold.productId = "brinewick.ccoin.pack99";
    server::ServerConfig strangerCfg = h.config;
    // The path names a file that is not there yet, so this signer gets a different key from the
    // store's.
    strangerCfg.storeKeyFile = (h.dir->path / "stranger.pem").string();
    auto stranger = server::StoreSigner::open(strangerCfg, error);
    ASSERT_TRUE(stranger) << error;
    StoreReceipt richer = receipt;
    richer.productId = "brinewick.ccoin.pack6";
    // With an order id never credited, this record cannot be refused as a repeat; what is left to
    // refuse is its signature.
    StoreReceipt otherOrder = receipt;
    otherOrder.orderId = "BW.selfmade";

    // Has to come before the cases: "the same record again" gets E2 because this report was paid.
    ASSERT_EQ(code(report(h, payer, record, signature)), "S0");

    // The codes also show the order of the checks. The record is already credited, yet another
    // player gets E8 and a stale key gets ES, not E2, so key and owner are looked at before the
    // repeat.
    struct Case {
        const char* what;
        Buyer who;
        std::string record;
        std::string signature;
        const char* expect;
    } cases[] = {
        {"the same record again", payer, record, signature, "E2"},
        {"the product changed under the old signature", payer, richer.toRecord(), signature, "E6"},
        {"another player's record", other, record, signature, "E8"},
        {"a record signed by another key", payer, otherOrder.toRecord(), stranger->sign(otherOrder.toRecord()), "E6"},
        {"a signature of garbage", payer, otherOrder.toRecord(), "AAAA", "E6"},
        {"no signature", payer, otherOrder.toRecord(), "", "E6"},
        {"a product the store does not sell", payer, unsold.toRecord(), signer->sign(unsold.toRecord()), "E7"},
        {"a signed text that is no record", payer, "{\"orderId\":1}", signer->sign("{\"orderId\":1}"), "E1"},
        {"no record", payer, "", signature, "E1"},
        {"a stale login key", Buyer{id, "stale"}, record, signature, "ES"},
    };
    for (const Case& c : cases) {
        auto a = report(h, c.who, c.record, c.signature);
        EXPECT_EQ(code(a), c.expect) << c.what;
        // Refusals other than ES must also carry a message text.
        if (a && std::string(c.expect) != "ES") {
            EXPECT_FALSE(a->value("msg", std::string()).empty()) << c.what;
        }
    }

    // Counted over the whole table, so a credit from any of the cases, for whichever player, would
    // show.
    EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM purchases"), 1);
    EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM purchases WHERE order_id = '" + receipt.orderId + "' AND player_id = " +
                            std::to_string(id) + " AND medals = 55000"),
              1);
    EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM gifts"), 1);
    // The credit arrives as a gift from id -1, with the same amount as the purchase row: 55000 for
    // pack2.
    EXPECT_EQ(scalar(h, "SELECT amount FROM gifts WHERE to_id = " + std::to_string(id) + " AND from_id = -1 AND kind = 'ccoin'"), 55000);
    EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM gifts WHERE to_id = " + std::to_string(otherId)), 0);
}

// Eight threads report the same record, each on its own connection, since post() makes a client
// per call.
TEST(InAppReport, OneReceiptReportedFromManyConnectionsAtOnceCreditsOnce) {
    Harness h;
    auto [id, key] = h.signUp("racer");
    Buyer payer{id, key};
    auto [record, signature] = buy(h, payer, "brinewick.ccoin.pack3");
    constexpr int kConnections = 8;
    // Holds the threads until all eight have arrived, so the reports overlap instead of running
    // one after another.
    std::barrier start(kConnections);
    std::atomic<int> paid{0}, refused{0};
    std::vector<std::thread> threads;
    // The names record and signature are structured bindings, so the lambda copies them into
    // captures of its own.
    for (int t = 0; t < kConnections; ++t)
        threads.emplace_back([&, record = record, signature = signature] {
            start.arrive_and_wait();
            const std::string c = code(report(h, payer, record, signature));
            if (c == "S0") ++paid;
            if (c == "E2") ++refused;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(paid.load(), 1);
    // One paid and seven refused add up to eight, so no report was lost or answered with another
    // code.
    EXPECT_EQ(refused.load(), kConnections - 1);
    EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM purchases"), 1);
    // The sum would show a second credit even if the purchase were stored once.
    EXPECT_EQ(scalar(h, "SELECT SUM(amount) FROM gifts WHERE from_id = -1"), 120000);
}

}  // namespace
