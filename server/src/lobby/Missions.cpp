/*
 * Lists a player's completed missions and pays the reward of each one once. Rows in achievements
 * are only read and flagged here; the rewarded column alone decides whether a reward is still due.
 * Paying flags the row and delivers the gift in one write operation, and the player's poll counts
 * are refreshed after it.
 */
#include "lobby/Missions.h"

#include <nlohmann/json.hpp>

#include "config/ServerConfig.h"
#include "lobby/LobbyAnswers.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/GamesService.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {
// isMission asks achievementId for the indexes 0 to 17, so this count has to match the keys that
// function provides.
constexpr int kMissionCount = 18;
}  // namespace

bool Missions::isMission(const std::string& key) {
    for (int i = 0; i < kMissionCount; ++i)
        if (key == GamesService::achievementId(i)) return true;
    return false;
}

std::vector<LobbyFeature::Route> Missions::routes() {
    return {
        {"GetAchievList.php", [this](const json& r) { return list(r); }},
        {"AchievReward.php", [this](const json& r) { return reward(r); }},
    };
}

json Missions::list(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    json rows = json::array();
    auto db = ctx_.store.pool().lease();
    // The key breaks ties between missions reached at the same time, which keeps the order stable.
    Statement& s = db->prepare("SELECT avkey, rewarded FROM achievements WHERE player_id = ? ORDER BY at, avkey");
    s.bind(1, id);
    while (s.step()) rows.push_back({{"akey", s.columnText(0)}, {"rwd", s.columnInt(1) != 0 ? "1" : "0"}});
    s.reset();
    return json{{"code", "S0"}, {"achiev", rows}};
}

json Missions::reward(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    const std::string key = jsonText(req, "avkey");
    if (!isMission(key)) return answerCode("E1");
    const std::int64_t now = ctx_.api.now();
    const bool paid = ctx_.store.writes().run([&](Database& db) {
        // The update is test and claim in one: of two requests for the same mission, the second
        // finds rewarded already 1, gets no row and delivers nothing. A mission not reached has no
        // row to match either.
        Statement& flag = db.prepare(
            "UPDATE achievements SET rewarded = 1 WHERE player_id = ? AND avkey = ? AND rewarded = 0 RETURNING avkey");
        flag.bind(1, id).bind(2, key);
        const bool first = flag.step();
        flag.reset();
        if (first) PlayerStore::deliverGift(db, id, 0, "gcoin", ctx_.config.missionReward, now);
        return first;
    });
    if (paid) ctx_.store.pollCountsChanged(id);
    return paid ? answerCode("S0") : answerCode("E10");
}

std::unique_ptr<LobbyFeature> makeMissions(LobbyContext& context) { return std::make_unique<Missions>(context); }

}  // namespace server
