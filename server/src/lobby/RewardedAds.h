#pragma once
// The rewarded-advert stand-in of the reference server, shaped like a real network with
// server-side verification:
//   "GetRewardAd.php"  {uniqid, loginkey, slot}  -> an advert of the slot ("freecoin",
//                      "freespin", "sendcoin"): "adid", "rewardtype", "seconds" and the
//                      card it shows ("headline", "tint"); "E10" when the slot's daily
//                      rewards are used up, "E1" for an unknown slot.
//   "RewardAdDone.php" {uniqid, loginkey, adid}  -> the advert was watched to the end: the
//                      network confirms the watch (signed with the server's secret) and the
//                      confirmation records ONE pending reward of the slot's kind. "E10" for
//                      an advert that is not this player's, not waiting, reported before it
//                      could have run its length, or after the watch limit.
// The reward endpoints (free credit, daily spin, coin sending) each use up one pending
// reward of their kind with `consume`, inside their own write, or answer "E10".

#include <cstdint>
#include <memory>
#include <string>

#include "lobby/LobbyFeature.h"

namespace server {

class AdSigner;
class Database;

class RewardedAds final : public LobbyFeature {
public:
    // Reward kinds, one per slot.
    static constexpr const char* kCoins = "coins";
    static constexpr const char* kSpin = "spindaily";
    static constexpr const char* kSendCoin = "sendcoin";
    // Rewards of a kind a player may hold unused at once.
    static constexpr int kMaxPending = 5;

    explicit RewardedAds(LobbyContext& context);
    ~RewardedAds() override;
    std::vector<Route> routes() override;

    // Uses up the oldest pending reward of `kind`; false when there is none. Call inside a
    // write (`store.writes().run`).
    static bool consume(Database& db, std::int64_t player, const std::string& kind, std::int64_t now);
    // Unused rewards of `kind` the player holds.
    static int pendingCount(Database& db, std::int64_t player, const std::string& kind);

    // The network side: the confirmation text of a watch and its recording. `record` checks
    // the signature and that the advert is the player's, of that kind and still waiting.
    static std::string confirmationText(const std::string& adId, std::int64_t player, const std::string& kind,
                                        std::int64_t at);
    bool record(const std::string& adId, std::int64_t player, const std::string& kind, std::int64_t at,
                const std::string& signature);

private:
    nlohmann::json serve(const nlohmann::json& req);
    nlohmann::json done(const nlohmann::json& req);

    LobbyContext& ctx_;
    std::unique_ptr<AdSigner> signer_;
};

std::unique_ptr<LobbyFeature> makeRewardedAds(LobbyContext& context);

}  // namespace server
