#pragma once
// The giveaway: "PrizesApply.php" buys entries for one of the four prizes with G-Coin
// (the price per entry is the giveaway table's), "GetGivewayList.php" answers the winners
// of the last draw of each prize, and the draw itself (the operator's command) picks a
// winner among a prize's open entries, each entry one chance.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/TableRecords.h"
#include "lobby/LobbyFeature.h"

namespace server {

class PlayerStore;

class GiveawayFeature final : public LobbyFeature {
public:
    GiveawayFeature(LobbyContext& context, std::vector<GiveWayList> prizes);
    std::vector<Route> routes() override;

    nlohmann::json apply(const nlohmann::json& req);
    nlohmann::json winners(const nlohmann::json& req);

    // The prizes of the giveaway table in `config`'s tables folder (empty when unreadable).
    static std::vector<GiveWayList> loadPrizes(const ServerConfig& config);

    struct Draw {
        std::int64_t drawId = 0;
        std::int64_t winner = 0;
        std::int64_t entries = 0;  // open entries the winner was drawn from
    };
    // Draws prize `prize` from its open entries with `seed` and marks them used; nullopt
    // when the prize has none.
    static std::optional<Draw> draw(PlayerStore& store, int prize, std::uint64_t seed, std::int64_t now);

private:
    LobbyContext& ctx_;
    std::vector<GiveWayList> prizes_;
};

std::unique_ptr<LobbyFeature> makeGiveawayFeature(LobbyContext& context);

}  // namespace server
