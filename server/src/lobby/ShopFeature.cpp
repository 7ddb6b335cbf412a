/*
 * Serves the four purchase endpoints of the lobby through one shared routine. Each route pairs an
 * endpoint with the request field holding the item key, the kind stored with the owned row, and a
 * lookup that turns a key into a price. A request passes the sign-in check, then the key and price
 * checks, and only then enters the write queue, where the debit comes before the insert. Refusals
 * are answered as codes, and a success returns the balances left after the debit.
 */
#include "lobby/ShopFeature.h"

#include <nlohmann/json.hpp>
#include <climits>
#include <functional>
#include <optional>

#include "lobby/ItemTables.h"
#include "lobby/LobbyAnswers.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {

// Codes of a refused purchase.
constexpr const char* kShopBadRequest = "E1";    // the key is missing or not a number
constexpr const char* kUnknownItem = "E2";   // no such entry in the table
constexpr const char* kStoreOnly = "E3";     // sold through the store, not for G-Coin
constexpr const char* kShortBalance = "E10"; // not enough G-Coin

// What the table says about one entry: its G-Coin price, or that the store sells it.
struct Price {
    std::int64_t gift = 0;
    // Only the fish lookup sets this; the other kinds leave it false, so they never answer E3.
    bool storeOnly = false;
};

class ShopFeature : public LobbyFeature {
public:
    ShopFeature(LobbyContext& context, std::shared_ptr<const ItemTables> items)
        : ctx_(context), items_(std::move(items)) {}

    std::vector<Route> routes() override {
        // The lookups refer to the tables themselves, not to this local name, so they stay valid
        // after the return for as long as `items_` holds the tables.
        const ItemTables& t = *items_;
        return {
            route("BuyShopFish.php", "fishkey", "fish", true,
                  [&t](int k) -> std::optional<Price> {
                      const ItemFishData* f = t.fish.find(k);
                      if (!f) return std::nullopt;
                      return Price{f->buyCoin, !f->inappCode.empty()};
                  }),
            route("BuyShopBG.php", "bgkey", "bg", false,
                  [&t](int k) -> std::optional<Price> {
                      const ItemBGData* b = t.backgrounds.find(k);
                      return b ? std::optional<Price>(Price{b->buyPrice}) : std::nullopt;
                  }),
            route("BuyShopProp.php", "propkey", "prop", false,
                  [&t](int k) -> std::optional<Price> {
                      const ItemPropData* p = t.props.find(k);
                      return p ? std::optional<Price>(Price{p->buyPrice}) : std::nullopt;
                  }),
            route("BuyBadge.php", "badgekey", "badge", false,
                  [&t](int k) -> std::optional<Price> {
                      const BadgeData* b = t.badges.find(k);
                      return b ? std::optional<Price>(Price{b->buyPrice}) : std::nullopt;
                  }),
        };
    }

private:
    using PriceOf = std::function<std::optional<Price>(int)>;

    Route route(const char* endpoint, const char* keyName, const char* kind, bool answersCredit, PriceOf priceOf) {
        // The handler copies the lookup and the literal pointers but keeps `this`, so the feature
        // must outlive its routes.
        return {endpoint, [=, this](const json& req) { return buy(req, keyName, kind, answersCredit, priceOf); }};
    }

    // One purchase: the table decides the price; the debit and the owned row commit as one.
    json buy(const json& req, const char* keyName, const std::string& kind, bool answersCredit, const PriceOf& priceOf) {
        json answer;
        std::int64_t id = 0;
        if (!ctx_.api.signedIn(req, id, answer)) return answer;
        auto key = jsonInt(req, keyName);
        if (!key) return answerCode(kShopBadRequest);
        // The range is checked before narrowing: 4294967297 would otherwise become key 1 and buy a
        // different item.
        if (*key <= 0 || *key > INT32_MAX) return answerCode(kUnknownItem);
        const int code = static_cast<int>(*key);
        std::optional<Price> price = priceOf(code);
        // A negative price is refused like a missing entry, so it never reaches the debit; a price
        // of 0 goes through.
        if (!price || price->gift < 0) return answerCode(kUnknownItem);
        if (price->storeOnly) return answerCode(kStoreOnly);
        const std::int64_t now = ctx_.api.now();
        // A badge comes in its pack: its days start when it is first worn.
        const int pack = kind == "badge" ? 1 : 0;
        auto bought = ctx_.store.writes().run([&](Database& db) -> std::optional<PlayerStore::Balances> {
            // Leaving here skips the insert, so a purchase the balance can't cover adds no owned
            // row and is answered with E10.
            if (!PlayerStore::debitGift(db, id, price->gift)) return std::nullopt;
            db.prepare("INSERT INTO items_owned(player_id, kind, item_key, acquired_at, pack) VALUES (?, ?, ?, ?, ?)")
                .bind(1, id)
                .bind(2, kind)
                .bind(3, code)
                .bind(4, now)
                .bind(5, pack)
                .exec();
            // Adds nothing to either balance; it is called for the balances it returns, taken in
            // the same write as the debit.
            return PlayerStore::credit(db, id, 0, 0);
        });
        if (!bought) return answerCode(kShortBalance);
        json out{{"code", "S0"}, {"gift", numText(bought->gift)}};
        if (answersCredit) out["ccoin"] = numText(bought->medal);
        return out;
    }

    // Held by reference, so the context must outlive this feature.
    LobbyContext& ctx_;
    std::shared_ptr<const ItemTables> items_;
};

}  // namespace

std::unique_ptr<LobbyFeature> makeShopFeature(LobbyContext& context, std::shared_ptr<const ItemTables> items) {
    return std::make_unique<ShopFeature>(context, std::move(items));
}

}  // namespace server
