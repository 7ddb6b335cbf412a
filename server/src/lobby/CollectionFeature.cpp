/*
 * Lists a player's collection cards and trades a complete suit for a gift. Listing reads through a
 * pooled connection. Claiming is one job on the write queue that locks and counts the suit's rows,
 * takes one copy of each card, logs the claim and delivers the gift. The order matters: nothing
 * changes until the count has shown a full suit.
 */
#include "lobby/CollectionFeature.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "lobby/ItemTables.h"
#include "lobby/LobbyAnswers.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {

constexpr int kCardsPerSuit = 13;
constexpr int kMaxCopiesListed = 99;  // per card, so a long-time player's list stays small

class CollectionFeature : public LobbyFeature {
public:
    CollectionFeature(LobbyContext& context, std::shared_ptr<const ItemTables> items)
        : ctx_(context), t_(std::move(items)) {}

    std::vector<Route> routes() override {
        return {
            {"GetUserCollect.php", [this](const json& r) { return cards(r); }},
            {"CollectReward.php", [this](const json& r) { return claim(r); }},
        };
    }

private:
    json cards(const json& req) {
        json answer;
        std::int64_t id = 0;
        if (!ctx_.api.signedIn(req, id, answer)) return answer;
        json list = json::array();
        auto db = ctx_.store.pool().lease();
        Statement& s = db->prepare(
            "SELECT type, number, count FROM collection WHERE player_id = ? AND count > 0 ORDER BY type, number");
        s.bind(1, id);
        while (s.step()) {
            const std::int64_t type = s.columnInt(0), number = s.columnInt(1);
            // Five copies become five equal elements, 250 become 99. Only the answer is capped;
            // the stored count keeps its value.
            const std::int64_t copies = std::min<std::int64_t>(s.columnInt(2), kMaxCopiesListed);
            for (std::int64_t i = 0; i < copies; ++i) list.push_back({{"type", type}, {"index", number}});
        }
        s.reset();
        return json{{"code", "S0"}, {"collect", std::move(list)}};
    }

    json claim(const json& req) {
        json answer;
        std::int64_t id = 0;
        if (!ctx_.api.signedIn(req, id, answer)) return answer;
        auto type = jsonInt(req, "type");
        // The range is tested on the 64-bit value, before the cast to int below, which could
        // otherwise turn 4294967297 into suit 1.
        if (!type || *type < 0 || *type > 3) return answerCode("E1");
        // The amount comes from the server's table; the request can only name the suit.
        const int* reward = t_->collectReward.find(static_cast<int>(*type));
        if (!reward) return answerCode("E1");
        const std::int64_t now = ctx_.api.now();
        bool paid = ctx_.store.writes().run([&](Database& db) {
            // The suit's cards stay locked until the claim commits: two claims at once (two
            // writers, two processes) see them one after the other.
            Statement& held = db.prepare(
                "SELECT number FROM collection WHERE player_id = ? AND type = ? AND number BETWEEN 1 AND 13 AND count > 0 "
                "FOR UPDATE");
            held.bind(1, id).bind(2, *type);
            // Copies sit in a row's count, so a row with count 3 adds one here, not three.
            int distinct = 0;
            while (held.step()) ++distinct;
            held.reset();
            // Leaving here changes no row, and the player gets "E3".
            if (distinct < kCardsPerSuit) return false;
            // The count above saw all 13 rows with at least one copy and locked them, so none can
            // drop below zero: a count of 3 becomes 2, a count of 1 becomes 0 and goes with the
            // DELETE.
            db.prepare("UPDATE collection SET count = count - 1 WHERE player_id = ? AND type = ? AND number BETWEEN 1 AND 13")
                .bind(1, id)
                .bind(2, *type)
                .exec();
            db.prepare("DELETE FROM collection WHERE player_id = ? AND type = ? AND count <= 0").bind(1, id).bind(2, *type).exec();
            db.prepare("INSERT INTO collect_claims(player_id, type, reward, at) VALUES (?, ?, ?, ?)")
                .bind(1, id)
                .bind(2, *type)
                .bind(3, *reward)
                .bind(4, now)
                .exec();
            // Delivered in the same job that takes the cards, so the cards and the reward go
            // together.
            PlayerStore::deliverGift(db, id, 0, "gcoin", *reward, now);
            return true;
        });
        // Called after the job has finished, and only for a paid claim, as a refused one put
        // nothing into the gift box.
        if (paid) ctx_.store.pollCountsChanged(id);
        return answerCode(paid ? "S0" : "E3");
    }

    LobbyContext& ctx_;
    std::shared_ptr<const ItemTables> t_;
};

}  // namespace

std::unique_ptr<LobbyFeature> makeCollectionFeature(LobbyContext& context, std::shared_ptr<const ItemTables> items) {
    return std::make_unique<CollectionFeature>(context, std::move(items));
}

}  // namespace server
