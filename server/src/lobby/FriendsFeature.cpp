/*
 * Handles friend lists, the nickname search and the life of a friendship. A request inserts one
 * waiting row, accepting turns it into a pair of friend rows, refusing deletes it, and removing
 * deletes the pair. The changes run on the write queue, with their checks in the same function as
 * the rows they change, while list and search read through the pool. The other player's id comes
 * from the request, so each change first refuses an absent id, one below 1 and the player's own.
 */
#include "lobby/FriendsFeature.h"

#include <nlohmann/json.hpp>

#include "config/ServerConfig.h"
#include "lobby/LobbyAnswers.h"
#include "lobby/LobbySql.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {

bool playerExists(Database& db, std::int64_t id) {
    return firstInt(db, "SELECT 1 FROM players WHERE id=?", id).has_value();
}

// Counting one direction is enough, since each friendship gives both players a row of their own.
// Waiting requests have state 0 and don't count towards the limit.
std::int64_t friendCount(Database& db, std::int64_t id) {
    return firstInt(db, "SELECT COUNT(*) FROM friends WHERE player_id=? AND state=1", id).value_or(0);
}

}  // namespace

std::unique_ptr<LobbyFeature> makeFriendsFeature(LobbyContext& context) {
    return std::make_unique<FriendsFeature>(context);
}

std::vector<LobbyFeature::Route> FriendsFeature::routes() {
    return {
        {"GetMyFriend.php", [this](const json& r) { return list(r, false); }},
        {"GetWaitMyFriend.php", [this](const json& r) { return list(r, true); }},
        {"FindFriend.php", [this](const json& r) { return find(r); }},
        {"RequestFriend.php", [this](const json& r) { return request(r); }},
        {"AddFriend.php", [this](const json& r) { return accept(r); }},
        {"CancelFriend.php", [this](const json& r) { return refuse(r); }},
        {"MyFriendDel.php", [this](const json& r) { return remove(r); }},
    };
}

// Both directions must be present with state 1, hence the 2: a waiting request counts 0, and a
// single leftover row counts 1 and is not a friendship.
bool FriendsFeature::areFriends(Database& db, std::int64_t a, std::int64_t b) {
    return firstInt(db, "SELECT COUNT(*) FROM friends WHERE state=1 AND ((player_id=?1 AND friend_id=?2) OR (player_id=?2 AND friend_id=?1))",
                    a, b)
               .value_or(0) == 2;
}

json FriendsFeature::list(const json& req, bool waiting) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    // Friends: my rows; waiting requests: rows of others that name me.
    const std::string sql = std::string("SELECT ") + kPlayerCardColumns +
                            (waiting ? " FROM friends f JOIN players p ON p.id=f.player_id WHERE f.friend_id=? AND f.state=0"
                                     : " FROM friends f JOIN players p ON p.id=f.friend_id WHERE f.player_id=? AND f.state=1") +
                            " ORDER BY f.at, p.id LIMIT 500";
    auto db = ctx_.store.pool().lease();
    // The columns are read by position below, so kPlayerCardColumns must keep the order id,
    // nickname, login type, badge, and must use the alias p that both queries define.
    Statement& s = db->prepare(sql);
    s.bind(1, id);
    json rows = json::array();
    while (s.step())
        rows.push_back({{"fruniqid", numText(s.columnInt(0))},
                        {"frnick", s.columnText(1)},
                        {"logintype", numText(s.columnInt(2))},
                        {"badgeidx", numText(s.columnInt(3))}});
    s.reset();
    return json{{"code", "S0"}, {"friend", rows}};
}

json FriendsFeature::find(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    const std::string nick = jsonText(req, "frname");
    // The size is in bytes, not characters: 48 bytes hold 48 ASCII letters but only 16 characters
    // of three bytes each in UTF-8.
    if (nick.empty() || nick.size() > 48) return answerCode("E1");
    auto db = ctx_.store.pool().lease();
    // Matches the full nickname, not a part of it, and reads at most one row.
    Statement& s = db->prepare("SELECT id, nick, badge FROM players WHERE nick=?");
    s.bind(1, nick);
    if (!s.step()) {
        s.reset();
        return answerCode("E2");
    }
    // Only what the search form shows: never balances, sign-in ids or addresses.
    json out{{"code", "S0"}, {"uid", numText(s.columnInt(0))}, {"nick", s.columnText(1)}, {"badgeidx", numText(s.columnInt(2))}};
    // The reset comes after the answer is built, because the columns belong to the current row.
    s.reset();
    return out;
}

json FriendsFeature::request(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    auto other = jsonInt(req, "fruid");
    if (!other || *other <= 0 || *other == id) return answerCode("E1");
    const std::int64_t to = *other;
    const int limit = ctx_.config.friendLimit;
    const std::int64_t now = ctx_.api.now();
    return ctx_.store.writes().run([&](Database& db) -> json {
        if (!playerExists(db, to)) return answerCode("E2");
        // Already friends, or a request in either direction waits.
        if (firstInt(db, "SELECT 1 FROM friends WHERE (player_id=?1 AND friend_id=?2) OR (player_id=?2 AND friend_id=?1)", id, to))
            return answerCode("E11");
        // Only the asker's list is tested here; the other player's is tested on accepting. With a
        // limit of 50, a player with 49 friends may still ask and one with 50 gets "E10".
        if (friendCount(db, id) >= limit) return answerCode("E10");
        // State 0 makes this a waiting request. The row runs from asker to receiver, and accept
        // and refuse depend on that direction to find it.
        db.prepare("INSERT INTO friends(player_id, friend_id, state, at) VALUES (?,?,0,?)").bind(1, id).bind(2, to).bind(3, now).exec();
        return answerCode("S0");
    });
}

json FriendsFeature::accept(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    auto other = jsonInt(req, "fruid");
    if (!other || *other <= 0 || *other == id) return answerCode("E1");
    const std::int64_t from = *other;
    const int limit = ctx_.config.friendLimit;
    const std::int64_t now = ctx_.api.now();
    return ctx_.store.writes().run([&](Database& db) -> json {
        // Only a request that player sent me and that still waits.
        if (!firstInt(db, "SELECT 1 FROM friends WHERE player_id=? AND friend_id=? AND state=0", from, id)) return answerCode("E2");
        // Tested again for both sides, because either list may have filled up while the request
        // waited.
        if (friendCount(db, id) >= limit || friendCount(db, from) >= limit) return answerCode("E10");
        // This turns the asker's row into their half of the friendship; the INSERT that follows
        // adds the other half. Both get the same time, and areFriends needs both rows. If a row in
        // the second direction already exists, the conflict clause raises it to state 1 instead of
        // failing.
        db.prepare("UPDATE friends SET state=1, at=? WHERE player_id=? AND friend_id=?").bind(1, now).bind(2, from).bind(3, id).exec();
        db.prepare(
              "INSERT INTO friends(player_id, friend_id, state, at) VALUES (?,?,1,?) "
              "ON CONFLICT(player_id, friend_id) DO UPDATE SET state=1, at=excluded.at")
            .bind(1, id)
            .bind(2, from)
            .bind(3, now)
            .exec();
        return answerCode("S0");
    });
}

json FriendsFeature::refuse(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    // This call names the other player "friendid", where the other changes read "fruid".
    auto other = jsonInt(req, "friendid");
    if (!other || *other <= 0 || *other == id) return answerCode("E1");
    const std::int64_t from = *other;
    return ctx_.store.writes().run([&](Database& db) -> json {
        // The state test keeps this call from deleting half of an accepted friendship.
        db.prepare("DELETE FROM friends WHERE player_id=? AND friend_id=? AND state=0").bind(1, from).bind(2, id).exec();
        // changes() tells of the latest statement, so it must be read before another one runs. The
        // pair is unique, so a waiting request gives exactly 1.
        return answerCode(db.changes() == 1 ? "S0" : "E2");
    });
}

json FriendsFeature::remove(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    auto other = jsonInt(req, "fruid");
    if (!other || *other <= 0 || *other == id) return answerCode("E1");
    const std::int64_t to = *other;
    return ctx_.store.writes().run([&](Database& db) -> json {
        // Both directions go together.
        db.prepare("DELETE FROM friends WHERE state=1 AND ((player_id=?1 AND friend_id=?2) OR (player_id=?2 AND friend_id=?1))")
            .bind(1, id)
            .bind(2, to)
            .exec();
        // A complete friendship gives 2. Any number above 0 counts as success, so a single
        // leftover row can be removed too.
        return answerCode(db.changes() > 0 ? "S0" : "E2");
    });
}

}  // namespace server
