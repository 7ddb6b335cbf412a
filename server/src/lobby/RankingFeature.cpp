#include "lobby/RankingFeature.h"

#include <nlohmann/json.hpp>

#include "lobby/LobbySql.h"
#include "storage/PlayerStore.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {
json code(const char* c) { return json{{"code", c}}; }
std::string num(std::int64_t v) { return std::to_string(v); }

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

json RankingFeature::rank() {
    auto db = ctx_.store.pool().lease();
    // Ties go to the older account.
    Statement& s = db->prepare(std::string("SELECT ") + kPlayerCardColumns +
                               ", p.gift FROM players p WHERE p.nick IS NOT NULL ORDER BY p.gift DESC, p.id LIMIT ?");
    s.bind(1, kRankRows);
    json rows = json::array();
    while (s.step())
        rows.push_back({{"uniqid", num(s.columnInt(0))},
                        {"name", s.columnText(1)},
                        {"logintype", num(s.columnInt(2))},
                        {"badgeidx", num(s.columnInt(3))},
                        {"total", num(s.columnInt(4))}});
    s.reset();
    return json{{"code", "S0"}, {"rank", rows}};
}

json RankingFeature::otherUser(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer, "meuniqkey")) return answer;
    auto other = jsonInt(req, "uniqkey");
    if (!other || *other <= 0) return code("E1");
    auto db = ctx_.store.pool().lease();
    if (!firstInt(*db, "SELECT 1 FROM players WHERE id=?", *other)) return code("E2");
    const int bg = static_cast<int>(
        firstInt(*db, "SELECT item_key FROM items_owned WHERE player_id=? AND kind='bg' AND in_use=1 ORDER BY id DESC LIMIT 1",
                 *other)
            .value_or(0));
    json fish = json::array();
    json props = json::array();
    Statement& s = db->prepare(
        "SELECT id, kind, item_key, layer, pos_x, pos_y FROM items_owned WHERE player_id=? AND in_use=1 AND kind IN "
        "('fish','prop') ORDER BY id");
    s.bind(1, *other);
    while (s.step()) {
        if (s.columnText(1) == "fish") {
            fish.push_back({{"fishix", num(s.columnInt(2))}});
        } else {
            props.push_back({{"key", num(s.columnInt(0))},
                             {"idx", num(s.columnInt(2))},
                             {"layer", num(s.columnInt(3))},
                             {"posx", s.columnText(4)},
                             {"posy", s.columnText(5)}});
        }
    }
    s.reset();
    return json{{"code", "S0"}, {"bgix", num(bg > 0 ? bg : kDefaultAquariumBackground)}, {"fish", fish}, {"prop", props}};
}

}  // namespace server
