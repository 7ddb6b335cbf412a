#pragma once
// Missions are the games service's 18 achievements, recorded for a player by
// "SetAchievList.php" once reached:
//   "GetAchievList.php" {id, uniqid, loginkey} -> "achiev": [{"akey", "rwd"}] of the
//                      signed-in player's completed missions ("rwd" "1" once collected).
//   "AchievReward.php"  {uniqid, id, avkey, loginkey} -> the mission's reward ("missionReward"
//                      G-Coin) into the gift box, once: "E10" when the mission is not
//                      completed or already collected, "E1" for a key that is no mission.

#include <memory>
#include <string>

#include "lobby/LobbyFeature.h"

namespace server {

class Missions final : public LobbyFeature {
public:
    explicit Missions(LobbyContext& context) : ctx_(context) {}
    std::vector<Route> routes() override;

    // One of the 18 achievement keys.
    static bool isMission(const std::string& key);

private:
    nlohmann::json list(const nlohmann::json& req);
    nlohmann::json reward(const nlohmann::json& req);
    LobbyContext& ctx_;
};

std::unique_ptr<LobbyFeature> makeMissions(LobbyContext& context);

}  // namespace server
