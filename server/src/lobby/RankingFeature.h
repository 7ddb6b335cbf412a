#pragma once
// Rankings and player cards: the ten players with the most G-Coin, and another player's
// aquarium (background, fish and props in use) for the player card.

#include <memory>

#include "lobby/LobbyFeature.h"

namespace server {

class RankingFeature : public LobbyFeature {
public:
    explicit RankingFeature(LobbyContext& context) : ctx_(context) {}
    std::vector<Route> routes() override;

    static constexpr int kRankRows = 10;

private:
    nlohmann::json rank();
    nlohmann::json otherUser(const nlohmann::json& req);

    LobbyContext& ctx_;
};

std::unique_ptr<LobbyFeature> makeRankingFeature(LobbyContext& context);

}  // namespace server
