/*
 * Answers four calls of signed-in players about gifts: listing the untaken rows of the gifts
 * table, turning chosen rows into balances or owned items, showing a friend's two balances, and
 * sending coins to a friend. Lists and balance lookups read on a leased pool connection, while
 * collecting and sending each run as one operation on the write queue. Sent coins leave the sender
 * at once but wait as a gift row, and reach the friend's balance only when the friend collects
 * them. After a write that took or created a gift, the poll counts of the gift's receiver are
 * marked as changed.
 */
#include "lobby/GiftsFeature.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "config/ServerConfig.h"
#include "lobby/FriendsFeature.h"
#include "lobby/IdList.h"
#include "lobby/LobbyAnswers.h"
#include "lobby/LobbySql.h"
#include "lobby/RewardedAds.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {

// The owned-item kind of an item gift's "gitemtype".
const char* itemKindText(int itemKind) {
    // The position in this array is the number stored in item_kind, so 2 means "prop" and
    // reordering would change what waiting gifts give. A number outside 0 to 3 yields nullptr,
    // which the caller must test.
    static const char* kinds[] = {"fish", "bg", "prop", "badge"};
    return itemKind >= 0 && itemKind < 4 ? kinds[itemKind] : nullptr;
}

// What one random box may hold, with weights out of 100.
struct BoxPrize {
    std::int64_t gcoin;
    int weight;
};
// The weights must add up to 100 (40+30+15+10+4+1), because the draw rolls 0 to 99. One box pays
// 525 G-Coin on average.
constexpr BoxPrize kRandomBox[] = {{100, 40}, {300, 30}, {500, 15}, {1000, 10}, {3000, 4}, {10000, 1}};

// Bounds the inserts or draws one gift can cause inside a write: a stored count of 250 is handled
// as 100.
constexpr int kMaxItemsPerGift = 100;

}  // namespace

std::unique_ptr<LobbyFeature> makeGiftsFeature(LobbyContext& context) { return std::make_unique<GiftsFeature>(context); }

// A config seed other than 0 makes the sequence of box draws repeatable; 0 takes a fresh seed from
// the system at each start.
GiftsFeature::GiftsFeature(LobbyContext& context)
    : ctx_(context), random_(context.config.seed ? context.config.seed ^ 0x9e3779b97f4a7c15ull : std::random_device{}()) {}

std::vector<LobbyFeature::Route> GiftsFeature::routes() {
    return {
        {"GetGiftList.php", [this](const json& r) { return list(r); }},
        {"GetSmsGift.php", [this](const json& r) { return collect(r); }},
        {"GetOtherUserCoin.php", [this](const json& r) { return otherUserCoin(r); }},
        {"SendToCoin.php", [this](const json& r) { return sendCoin(r); }},
    };
}

bool GiftsFeature::takeSendCoinAdCredit(Database& db, std::int64_t sender, std::int64_t now) {
    return RewardedAds::consume(db, sender, RewardedAds::kSendCoin, now);
}

// Walks the table and subtracts each weight until the roll falls inside one. A roll of 75 becomes
// 35 after the first prize and 5 after the second, and 5 is below 15, so it pays 500.
std::int64_t GiftsFeature::drawRandomBox() {
    // Drawing changes the generator's state and std::mt19937_64 does no locking of its own, so
    // concurrent draws must take turns.
    std::lock_guard<std::mutex> lock(randomMutex_);
    int roll = static_cast<int>(std::uniform_int_distribution<int>(0, 99)(random_));
    for (const BoxPrize& p : kRandomBox) {
        if (roll < p.weight) return p.gcoin;
        roll -= p.weight;
    }
    // Reached only if the weights add up to less than 100.
    return kRandomBox[0].gcoin;
}

json GiftsFeature::list(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    auto db = ctx_.store.pool().lease();
    // The LEFT JOIN keeps gifts whose sender has no player row, such as those the game sends, and
    // COALESCE fills in their name and badge. Ordering by id puts the oldest first, so gifts
    // beyond the limit show up once earlier ones are collected.
    Statement& s = db->prepare(
        "SELECT g.id, g.from_id, g.kind, g.amount, g.item_kind, g.item_code, g.item_count, g.at, COALESCE(p.nick,''), "
        "CASE WHEN p.google_id IS NULL THEN 0 ELSE 1 END, COALESCE(p.badge,-1) "
        "FROM gifts g LEFT JOIN players p ON p.id=g.from_id WHERE g.to_id=? AND g.taken=0 ORDER BY g.id LIMIT ?");
    s.bind(1, id).bind(2, static_cast<std::int64_t>(kMaxListed));
    json rows = json::array();
    while (s.step()) {
        const std::int64_t from = s.columnInt(1);
        // A kind text that is not recognised is still listed, with gtype -1.
        auto kind = PlayerStore::giftKindOf(s.columnText(2));
        rows.push_back({{"idx", numText(s.columnInt(0))},
                        {"fromuid", numText(from)},
                        {"gtype", numText(kind ? static_cast<int>(*kind) : -1)},
                        {"gcredit", numText(s.columnInt(3))},
                        {"gitemtype", numText(s.columnInt(4))},
                        {"gitemcode", numText(s.columnInt(5))},
                        {"gcnt", numText(s.columnInt(6))},
                        {"gdate", dateText(s.columnInt(7))},
                        {"name", from > 0 ? s.columnText(8) : std::string(kGameSenderName)},
                        {"ltype", numText(s.columnInt(9))},
                        {"badgeidx", numText(from > 0 ? s.columnInt(10) : -1)}});
    }
    // The statement belongs to the connection, so it is reset before the lease ends.
    s.reset();
    return json{{"code", "S0"}, {"gift", rows}};
}

// Takes every listed gift it can in a single write and answers how many were taken, together with
// the new balances. Only a malformed list fails the whole call.
json GiftsFeature::collect(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    auto ids = parseIdList(jsonText(req, "giftuid"), kMaxCollectIds);
    if (!ids) return answerCode("E1");
    int taken = 0;
    json out = ctx_.store.writes().run([&](Database& db) -> json {
        taken = 0;  // the operation may run again after a conflict
        for (std::int64_t gift : *ids) {
            // Marks the gift taken and reads what it holds in one step: only one's own gift,
            // only once, whatever the list repeats or another request does at the same time.
            Statement& s = db.prepare(
                "UPDATE gifts SET taken=1 WHERE id=? AND to_id=? AND taken=0 RETURNING kind, amount, item_kind, item_code, "
                "item_count");
            s.bind(1, gift).bind(2, id);
            // No row came back, so the gift is not this player's or is already taken. It is passed
            // over without an error, and the rest of the list still counts.
            if (!s.step()) {
                s.reset();
                continue;
            }
            auto kind = PlayerStore::giftKindOf(s.columnText(0));
            // A negative stored amount counts as 0, so collecting can't lower a balance.
            const std::int64_t amount = std::max<std::int64_t>(0, s.columnInt(1));
            const int itemKind = static_cast<int>(s.columnInt(2));
            const std::int64_t itemCode = s.columnInt(3);
            const int count = static_cast<int>(std::clamp<std::int64_t>(s.columnInt(4), 0, kMaxItemsPerGift));
            // The columns are copied out above because the row can't be read after the reset.
            s.reset();
            ++taken;
            if (!kind) continue;
            switch (*kind) {
            case GiftKind::CREDIT:
                db.prepare("UPDATE players SET medal = medal + ? WHERE id=?").bind(1, amount).bind(2, id).exec();
                break;
            case GiftKind::GIFT:
                db.prepare("UPDATE players SET gift = gift + ? WHERE id=?").bind(1, amount).bind(2, id).exec();
                break;
            case GiftKind::SPIN:
                db.prepare("UPDATE players SET spin = spin + ? WHERE id=?").bind(1, amount).bind(2, id).exec();
                break;
            // Each copy is a row of its own, so a count of 3 inserts three rows. An item kind
            // without a name inserts none.
            case GiftKind::ITEM:
                if (const char* owned = itemKindText(itemKind))
                    for (int i = 0; i < count; ++i)
                        db.prepare("INSERT INTO items_owned(player_id, kind, item_key) VALUES (?,?,?)")
                            .bind(1, id)
                            .bind(2, owned)
                            .bind(3, itemCode)
                            .exec();
                break;
            // Each box is drawn separately and the sum is paid in one update. If the operation
            // runs again, the boxes are drawn anew and only the last run's sum is kept.
            case GiftKind::RANDOM_BOX: {
                std::int64_t won = 0;
                for (int i = 0; i < count; ++i) won += drawRandomBox();
                db.prepare("UPDATE players SET gift = gift + ? WHERE id=?").bind(1, won).bind(2, id).exec();
                break;
            }
            }
        }
        // Read inside the same write and after the credits, so the answer already includes them.
        Statement& b = db.prepare("SELECT medal, spin, gift FROM players WHERE id=?");
        b.bind(1, id);
        json out{{"code", "S0"}, {"taken", numText(taken)}};
        if (b.step()) {
            out["medal"] = numText(b.columnInt(0));
            out["spin"] = numText(b.columnInt(1));
            out["gift"] = numText(b.columnInt(2));
        }
        b.reset();
        return out;
    });
    if (taken > 0) ctx_.store.pollCountsChanged(id);
    return out;
}

json GiftsFeature::otherUserCoin(const json& req) {
    // The form names the friend under "uniqid"; the asker signs in with "myuniqid".
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer, "myuniqid")) return answer;
    auto other = jsonInt(req, "uniqid");
    if (!other || *other <= 0 || *other == id) return answerCode("E1");
    auto db = ctx_.store.pool().lease();
    // Balances are told only about friends.
    if (!FriendsFeature::areFriends(*db, id, *other)) return answerCode("E2");
    Statement& s = db->prepare("SELECT medal, gift FROM players WHERE id=?");
    s.bind(1, *other);
    // A friend id without a player row gets the same answer as someone who is not a friend.
    json out = answerCode("E2");
    if (s.step()) out = json{{"code", "S0"}, {"usecredit", numText(s.columnInt(0))}, {"usergift", numText(s.columnInt(1))}};
    s.reset();
    return out;
}

// Checks the form first, then does everything that depends on stored state in one write. Sending
// 200 from a balance of 500 leaves the sender 300 and creates a gift of 200 for the friend.
json GiftsFeature::sendCoin(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    auto other = jsonInt(req, "othuniqid");
    auto type = jsonInt(req, "sendtype");
    auto amount = jsonInt(req, "ccoin");
    // sendtype 0 sends C-Coin from medal, and 1 sends G-Coin from gift. The amount must be at
    // least 1, because subtracting a negative one would pay the sender.
    if (!other || *other <= 0 || *other == id || !type || (*type != 0 && *type != 1) || !amount || *amount < 1)
        return answerCode("E1");
    const std::int64_t to = *other;
    const bool gcoin = *type == 1;
    const std::int64_t value = *amount;
    const std::int64_t now = ctx_.api.now();
    // The column is chosen from two fixed texts, never from the request.
    const std::string column = gcoin ? "gift" : "medal";
    json out = ctx_.store.writes().run([&](Database& db) -> json {
        // Asked on the write's own connection, so the friendship can't end between this check and
        // the debit.
        if (!FriendsFeature::areFriends(db, id, to)) return answerCode("E2");
        // The balance is tested before the advert is consumed, so a player who is short of G-Coin
        // does not spend the advert on a refused send.
        auto balance = firstInt(db, gcoin ? "SELECT gift FROM players WHERE id=?" : "SELECT medal FROM players WHERE id=?", id);
        if (!balance || *balance < value) return answerCode("E10");
        if (gcoin && !takeSendCoinAdCredit(db, id, now))
            return json{{"code", "E12"}, {"message", "sending G-Coin needs a watched advertisement first"}};
        // The condition in the WHERE clause makes the test and the subtraction one step, so the
        // column can't drop below zero. The numbered ?1 lets one bound value serve in both places.
        Statement& debit = db.prepare("UPDATE players SET " + column + " = " + column + " - ?1 WHERE id=?2 AND " + column +
                                      " >= ?1 RETURNING medal, gift");
        debit.bind(1, value).bind(2, id);
        if (!debit.step()) {
            debit.reset();
            return answerCode("E10");
        }
        json out{{"code", "S0"}, {"medal", numText(debit.columnInt(0))}, {"gift", numText(debit.columnInt(1))}};
        debit.reset();
        GiftDelivery gift;
        gift.to = to;
        gift.from = id;
        // The kind follows the debited column, so collect later pays the same currency that was
        // sent.
        gift.kind = gcoin ? GiftKind::GIFT : GiftKind::CREDIT;
        gift.amount = value;
        PlayerStore::deliverGift(db, gift, now);
        return out;
    });
    // It is the receiver who has a new gift waiting, so the counts of that player are marked, and
    // only after the write succeeded.
    if (out["code"] == "S0") ctx_.store.pollCountsChanged(to);
    return out;
}

}  // namespace server
