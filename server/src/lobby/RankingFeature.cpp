/*
 * Answers the G-Coin ranking and the view of another player's aquarium. The ranking needs no
 * sign-in and ignores the request, while the aquarium view checks the caller first and then reads
 * the other player's items. Both only read, through a leased connection, and send their numbers as
 * decimal text.
 */
#include "lobby/RankingFeature.h"

#include <nlohmann/json.hpp>

#include "lobby/AquariumFeature.h"
#include "lobby/LobbyAnswers.h"
#include "lobby/OwnedItems.h"
#include "lobby/LobbySql.h"
#include "storage/PlayerStore.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {

// The background shown until a player picks one: the table's first.
constexpr int kDefaultAquariumBackground = 1;
}  // namespace

std::unique_ptr<LobbyFeature> makeRankingFeature(LobbyContext& context) {
    return std::make_unique<RankingFeature>(context);
}

std::vector<LobbyFeature::Route> RankingFeature::routes() {
    Route rankRoute{"GetRank.php", [this](const json&) { return rank(); }};
    rankRoute.get = true;  // the lobby reads the ranking with a GET
    return {rankRoute, {"GetUserOther.php", [this](const json& r) { return otherUser(r); }}};
}

// Players without a nickname are left out, so the list can hold fewer than kRankRows rows.
json RankingFeature::rank() {
    auto db = ctx_.store.pool().lease();
    // Ties go to the older account.
    Statement& s = db->prepare(std::string("SELECT ") + kPlayerCardColumns +
                               ", p.gift FROM players p WHERE p.nick IS NOT NULL ORDER BY p.gift DESC, p.id LIMIT ?");
    s.bind(1, kRankRows);
    json rows = json::array();
    while (s.step())
        rows.push_back({{"uniqid", numText(s.columnInt(0))},
                        {"name", s.columnText(1)},
                        {"logintype", numText(s.columnInt(2))},
                        {"badgeidx", numText(s.columnInt(3))},
                        {"total", numText(s.columnInt(4))}});
    s.reset();
    return json{{"code", "S0"}, {"rank", rows}};
}

json RankingFeature::otherUser(const json& req) {
    json answer;
    std::int64_t id = 0;
    // The request carries two players: "meuniqkey" is passed for the caller's sign-in, and
    // "uniqkey" names the player to look at.
    if (!ctx_.api.signedIn(req, id, answer, "meuniqkey")) return answer;
    auto other = jsonInt(req, "uniqkey");
    if (!other || *other <= 0) return answerCode("E1");
    auto db = ctx_.store.pool().lease();
    // Without this check an unknown id would look like a real player with the default background
    // and an empty aquarium.
    if (!firstInt(*db, "SELECT 1 FROM players WHERE id=?", *other)) return answerCode("E2");
    // The same view of the aquarium as the owner's lobby: background, fish and placed props in use.
    const std::vector<OwnedItem> bgs = listOwned(*db, *other, "bg", true);
    json fish = json::array(), props = json::array();
    for (const OwnedItem& f : listOwned(*db, *other, "fish", true)) fish.push_back({{"fishix", numText(f.code)}});
    // A prop carries two numbers: "key" is the owned copy and "idx" its table code, so two copies
    // of one prop share "idx" but not "key".
    for (const OwnedItem& p : listOwned(*db, *other, "prop", true))
        props.push_back({{"key", numText(p.id)},
                         {"idx", numText(p.code)},
                         {"layer", numText(p.layer)},
                         {"posx", positionText(p.posX)},
                         {"posy", positionText(p.posY)}});
    // listOwned sorts by id, so if copies 4 and 9 were both in use, back() would show copy 9.
    const int bg = bgs.empty() ? kDefaultAquariumBackground : bgs.back().code;
    return json{{"code", "S0"}, {"bgix", numText(bg)}, {"fish", fish}, {"prop", props}};
}

}  // namespace server
