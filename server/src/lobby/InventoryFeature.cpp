/*
 * Lists a player's fish, backgrounds, props and badges, and lets the player use, wear or sell
 * single copies. Every use or sale goes through change, which checks the sign-in and the item key,
 * then looks up the copy and runs the route's step function inside one write. A step returns
 * either a refusal code or the values to answer. Worn badges are recorded twice, as in_use on the
 * owned copy and as the item code in players.badge, so code that changes one must keep the other
 * in line. Prices and durations come from shared read-only item tables.
 */
#include "lobby/InventoryFeature.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "lobby/ItemTables.h"
#include "lobby/LobbyAnswers.h"
#include "lobby/OwnedItems.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

// The price grows by upgradeCoin for each full upgradeTime days, up to upgradeMax levels. With
// upgradeCoin 100, upgradeTime 3 and upgradeMax 4, 0 days give 100, 7 days reach level 2 and give
// 300, and 30 days stop at level 4 and give 500.
std::int64_t fishSaleValue(const ItemFishData& fish, std::int64_t days) {
    // An upgradeTime of 0 or less means the fish stays at level 0, and it also avoids a division
    // by zero.
    std::int64_t level = fish.upgradeTime > 0 ? days / fish.upgradeTime : 0;
    // std::clamp needs an upper bound that is not below the lower one, so a negative upgradeMax is
    // raised to 0.
    level = std::clamp<std::int64_t>(level, 0, std::max(0, fish.upgradeMax));
    return fish.upgradeCoin * (level + 1);
}

namespace {

constexpr std::int64_t kDay = 86400;
constexpr int kAquariumFishLimit = 16;

constexpr const char* kInventoryBadRequest = "E1";   // a key missing or not a number, a layer not 0 or 1
constexpr const char* kNotYours = "E2";     // no such copy of this player's
constexpr const char* kRefused = "E3";      // the rule says no (already in use, expired, worn)
constexpr const char* kFull = "E4";         // 16 fish already swim

// Whole days left of a badge taken out of its pack (0 or less: expired).
std::int64_t daysLeft(std::int64_t expires, std::int64_t now) {
    // A started day counts as a whole one: one second left gives 1, and 90000 seconds give 2. Once
    // the time is up the result is 0, never negative.
    std::int64_t left = expires - now;
    return left > 0 ? (left + kDay - 1) / kDay : 0;
}

// The outcome of one change on the writer: a refusal code, or the answer's values.
struct Change {
    // Points to one of the string constants above, so it stays valid after the write has returned;
    // nullptr means the change was made.
    const char* refused = nullptr;
    json values = json::object();
};

class InventoryFeature : public LobbyFeature {
public:
    InventoryFeature(LobbyContext& context, std::shared_ptr<const ItemTables> items)
        : ctx_(context), t_(std::move(items)) {}

    // Each changing route fixes the item kind, the name of the key field and the step to run, so a
    // request can't choose the kind itself. The handlers capture this, so the feature must outlive
    // the routes.
    std::vector<Route> routes() override {
        return {
            {"GetUserFish.php", [this](const json& r) { return list(r, "fish", "fish"); }},
            {"GetUserBG.php", [this](const json& r) { return list(r, "bg", "bg"); }},
            {"GetUserProp.php", [this](const json& r) { return list(r, "prop", "prop"); }},
            {"GetUserBadge.php", [this](const json& r) { return list(r, "badge", "badge"); }},
            {"UseFish.php", [this](const json& r) { return change(r, "fish", "fishkey", &InventoryFeature::useFish); }},
            {"UseBG.php", [this](const json& r) { return change(r, "bg", "bgkey", &InventoryFeature::useBG); }},
            {"UseProp.php", [this](const json& r) { return useProp(r); }},
            {"EquipBadge.php", [this](const json& r) { return change(r, "badge", "badkey", &InventoryFeature::equip); }},
            {"SellFish.php", [this](const json& r) { return change(r, "fish", "fishkey", &InventoryFeature::sellFish); }},
            {"SellBG.php", [this](const json& r) { return change(r, "bg", "bgkey", &InventoryFeature::sellBG); }},
            {"SellProp.php", [this](const json& r) { return change(r, "prop", "propkey", &InventoryFeature::sellProp); }},
            {"SellBadge.php", [this](const json& r) { return change(r, "badge", "badkey", &InventoryFeature::sellBadge); }},
        };
    }

private:
    using Step = Change (InventoryFeature::*)(Database&, std::int64_t player, const OwnedItem&, std::int64_t now);

    // ---- lists ----

    json list(const json& req, const std::string& kind, const char* arrayKey) {
        json answer;
        std::int64_t id = 0;
        if (!ctx_.api.signedIn(req, id, answer)) return answer;
        const std::int64_t now = ctx_.api.now();
        // Runs as a write of its own before the list is read, so an expired badge already appears
        // as not worn.
        if (kind == "badge") takeOffExpired(id, now);
        std::vector<OwnedItem> items;
        {
            // The block gives the connection back to the pool before the answer is built.
            auto db = ctx_.store.pool().lease();
            items = listOwned(*db, id, kind);
        }
        json rows = json::array();
        for (const OwnedItem& o : items) {
            json e{{"key", numText(o.id)}, {"index", numText(o.code)}};
            if (kind == "badge") {
                e["equip"] = o.inUse ? "1" : "0";
                e["pack"] = o.pack ? "1" : "0";
                const BadgeData* b = t_->badges.find(o.code);
                // A badge still in its pack shows how long it will last once opened, or 0 if its
                // code is not in the table. An opened one shows the days it has left.
                e["date"] = numText(o.pack ? (b ? b->useDays : 0) : daysLeft(o.expires, now));
            } else {
                e["use"] = o.inUse ? "1" : "0";
            }
            if (kind == "fish") {
                // Days are counted from the day the fish went into the aquarium.
                e["date"] = itemDateText(o.inUse ? o.placedAt : o.acquiredAt);
                e["today"] = itemDateText(now);
            }
            rows.push_back(std::move(e));
        }
        return json{{"code", "S0"}, {arrayKey, std::move(rows)}};
    }

    // A worn badge whose days have run out comes off, so it can be sold and no longer shows.
    void takeOffExpired(std::int64_t player, std::int64_t now) {
        // Badges still in their pack are skipped, since their time has not started to run.
        ctx_.store.writes().run([&](Database& db) {
            db.prepare("UPDATE items_owned SET in_use = 0 WHERE player_id = ? AND kind = 'badge' AND in_use = 1 AND pack = 0 "
                       "AND expires <= ?")
                .bind(1, player)
                .bind(2, now)
                .exec();
            // The count is that of the update just above, so players.badge is cleared only if a
            // worn badge really came off.
            if (db.changes() > 0) db.prepare("UPDATE players SET badge = 0 WHERE id = ?").bind(1, player).exec();
        });
    }

    // ---- one change of one owned copy ----

    json change(const json& req, const std::string& kind, const char* keyName, Step step) {
        // The key is checked before the write, so a malformed request never reaches the write
        // queue.
        json answer;
        std::int64_t id = 0;
        if (!ctx_.api.signedIn(req, id, answer)) return answer;
        auto itemId = jsonInt(req, keyName);
        if (!itemId) return answerCode(kInventoryBadRequest);
        const std::int64_t now = ctx_.api.now();
        Change c = ctx_.store.writes().run([&](Database& db) {
            // The lookup happens in the same write as the change. If a copy is sold twice at once,
            // the second request no longer finds it and gets E2 instead of a second payment.
            auto owned = findOwned(db, id, kind, *itemId);
            if (!owned) return Change{kNotYours};
            return (this->*step)(db, id, *owned, now);
        });
        if (c.refused) return answerCode(c.refused);
        // Steps leave out the code; it is added here once the change has gone through.
        c.values["code"] = "S0";
        return c.values;
    }

    // Both columns are always written, so the caller must pass the old placedAt when it is meant
    // to stay.
    static void setUse(Database& db, std::int64_t itemId, int inUse, std::int64_t placedAt) {
        db.prepare("UPDATE items_owned SET in_use = ?, placed_at = ? WHERE id = ?")
            .bind(1, inUse)
            .bind(2, placedAt)
            .bind(3, itemId)
            .exec();
    }

    static int inUseCount(Database& db, std::int64_t player, const char* kind) {
        Statement& s = db.prepare("SELECT COUNT(*) FROM items_owned WHERE player_id = ? AND kind = ? AND in_use = 1");
        s.bind(1, player).bind(2, kind);
        int n = s.step() ? static_cast<int>(s.columnInt(0)) : 0;
        s.reset();
        return n;
    }

    // Deletes by id without looking at the player, so callers must hold a copy that findOwned
    // returned for that player.
    static void remove(Database& db, std::int64_t itemId) {
        db.prepare("DELETE FROM items_owned WHERE id = ?").bind(1, itemId).exec();
    }

    Change useFish(Database& db, std::int64_t player, const OwnedItem& o, std::int64_t now) {
        // Placing a swimming fish again would set a new placed_at and throw away the days its sale
        // value is built on.
        if (o.inUse) return {kRefused};
        // Counted inside the write, so two requests can't both take the last place: with 15 in use
        // one more fits, with 16 none does.
        if (inUseCount(db, player, "fish") >= kAquariumFishLimit) return {kFull};
        setUse(db, o.id, 1, now);
        return {};
    }

    Change useBG(Database& db, std::int64_t player, const OwnedItem& o, std::int64_t now) {
        // One background in use: choosing one puts the others away.
        db.prepare("UPDATE items_owned SET in_use = 0 WHERE player_id = ? AND kind = 'bg' AND in_use = 1")
            .bind(1, player)
            .exec();
        // Comes after the others are put away; choosing the background already in use clears it
        // and sets it again.
        setUse(db, o.id, 1, now);
        return {};
    }

    json useProp(const json& req) {
        json answer;
        std::int64_t id = 0;
        if (!ctx_.api.signedIn(req, id, answer)) return answer;
        auto layer = jsonInt(req, "layer");  // only 0 and 1 name a layer
        if (!layer || (*layer != 0 && *layer != 1)) return answerCode(kInventoryBadRequest);
        // A step has a fixed signature with no room for the layer, so the layer is passed as a
        // template argument and picks one of two functions.
        return change(req, "prop", "propkey", *layer == 0 ? &InventoryFeature::toggleProp<0> : &InventoryFeature::toggleProp<1>);
    }

    // Places a prop at its layer's origin, or takes a placed one back.
    template <int Layer>
    Change toggleProp(Database& db, std::int64_t, const OwnedItem& o, std::int64_t now) {
        // Taking a prop back ignores the requested layer, though the request must still name a
        // valid one.
        if (o.inUse) {
            setUse(db, o.id, 0, 0);
            return {nullptr, json{{"usetype", "0"}}};
        }
        db.prepare("UPDATE items_owned SET in_use = 1, layer = ?, pos_x = 0, pos_y = 0, placed_at = ? WHERE id = ?")
            .bind(1, Layer)
            .bind(2, now)
            .bind(3, o.id)
            .exec();
        return {nullptr, json{{"usetype", "1"}}};
    }

    // Works as a switch: a worn badge comes off, any other is put on if it still has time. A pack
    // of 30 days opened now expires 30 * 86400 seconds from now and answers a date of 30.
    Change equip(Database& db, std::int64_t player, const OwnedItem& o, std::int64_t now) {
        const BadgeData* b = t_->badges.find(o.code);
        if (o.inUse) {
            // Only the wearing ends here. The expiry is left alone, so the days keep running while
            // the badge is off.
            setUse(db, o.id, 0, o.placedAt);
            db.prepare("UPDATE players SET badge = 0 WHERE id = ?").bind(1, player).exec();
            return {nullptr, json{{"equiptype", "0"}, {"date", numText(daysLeft(o.expires, now))}}};
        }
        std::int64_t expires = o.expires;
        // The first wearing opens the pack and starts its time; later ones keep the stored expiry.
        // Without a table record the duration is unknown, so the pack stays closed.
        if (o.pack) {
            if (!b) return {kRefused};
            expires = now + static_cast<std::int64_t>(b->useDays) * kDay;
        } else if (expires <= now) {
            return {kRefused};  // expired: it can be sold, not worn
        }
        // The player's other badge comes off first, so at most one copy is worn, matching the
        // single players.badge column.
        db.prepare("UPDATE items_owned SET in_use = 0 WHERE player_id = ? AND kind = 'badge' AND in_use = 1")
            .bind(1, player)
            .exec();
        db.prepare("UPDATE items_owned SET in_use = 1, pack = 0, expires = ? WHERE id = ?").bind(1, expires).bind(2, o.id).exec();
        // This column holds the item code, not the id of the owned copy.
        db.prepare("UPDATE players SET badge = ? WHERE id = ?").bind(1, o.code).bind(2, player).exec();
        return {nullptr, json{{"equiptype", "1"}, {"date", numText(daysLeft(expires, now))}}};
    }

    Change sellFish(Database& db, std::int64_t player, const OwnedItem& o, std::int64_t now) {
        const ItemFishData* f = t_->fish.find(o.code);
        // Only whole days in the aquarium count: two and a half days give 2. A fish never placed
        // sells at its level 0 price.
        const std::int64_t days = o.inUse && now > o.placedAt ? (now - o.placedAt) / kDay : 0;
        const std::int64_t value = f ? fishSaleValue(*f, days) : 0;
        remove(db, o.id);
        // sellType 0 pays C-Coin, any other value G-Coin.
        const bool inGift = f && f->sellType != 0;
        // One of the two amounts is always 0, so a sale pays in a single currency; the answer
        // carries both new balances.
        PlayerStore::Balances b = PlayerStore::credit(db, player, inGift ? 0 : value, inGift ? value : 0);
        return {nullptr, json{{"credit", numText(b.medal)}, {"gift", numText(b.gift)}}};
    }

    // A background in use can be sold as well, which leaves the player with none in use. A code
    // not in the table still removes the copy but pays 0.
    Change sellBG(Database& db, std::int64_t player, const OwnedItem& o, std::int64_t) {
        const ItemBGData* rec = t_->backgrounds.find(o.code);
        remove(db, o.id);
        PlayerStore::Balances b = PlayerStore::credit(db, player, rec ? rec->sellPrice : 0, 0);
        return {nullptr, json{{"ccoin", numText(b.medal)}}};
    }

    Change sellProp(Database& db, std::int64_t player, const OwnedItem& o, std::int64_t) {
        const ItemPropData* rec = t_->props.find(o.code);
        // The placement is stored in the deleted row, so selling a placed prop also clears its
        // spot.
        remove(db, o.id);
        PlayerStore::Balances b = PlayerStore::credit(db, player, rec ? rec->sellPrice : 0, 0);
        return {nullptr, json{{"ccoin", numText(b.medal)}}};
    }

    Change sellBadge(Database& db, std::int64_t player, const OwnedItem& o, std::int64_t) {
        // Deleting a worn copy would leave players.badge naming a badge the player no longer has.
        // One that is worn past its expiry is refused too, until the badge list or EquipBadge.php
        // takes it off.
        if (o.inUse) return {kRefused};  // a worn badge is taken off first
        const BadgeData* rec = t_->badges.find(o.code);
        remove(db, o.id);
        PlayerStore::Balances b = PlayerStore::credit(db, player, rec ? rec->sellPrice : 0, 0);
        return {nullptr, json{{"credit", numText(b.medal)}}};
    }

    LobbyContext& ctx_;
    std::shared_ptr<const ItemTables> t_;
};

}  // namespace

std::unique_ptr<LobbyFeature> makeInventoryFeature(LobbyContext& context, std::shared_ptr<const ItemTables> items) {
    return std::make_unique<InventoryFeature>(context, std::move(items));
}

}  // namespace server
