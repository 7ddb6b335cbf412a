#pragma once
// The lobby's daily prize wheel:
//   "GetDailySpinReward.php" {uniqid, loginkey} -> "stopidx" 0..9: the day's free spin, else
//                      one advert spin earned today and not yet spun; "S1" when neither is
//                      left. The segment is drawn with the "dailySpinOdds" weights and its
//                      labelled prize goes into the gift box.
//   "ADFreeDailySpin.php" {uniqid, loginkey} -> "freeCount": one watched "spindaily" advert
//                      earns one more spin, at most five a day; "freeCount" is the number
//                      earned today. "E10" without a pending advert reward or past five.
// Both counters start again each (UTC) day.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>

#include "lobby/LobbyFeature.h"

namespace server {

class DailySpin final : public LobbyFeature {
public:
    static constexpr int kSegments = 10;
    static constexpr int kAdSpinsPerDay = 5;
    struct Prize {
        const char* kind;  // gift kind, nullptr for "next again"
        std::int64_t amount;
    };
    // What each segment's label promises (C-Coin "credit", G-Coin "gift").
    static const std::array<Prize, kSegments>& prizes();

    explicit DailySpin(LobbyContext& context);
    std::vector<Route> routes() override;

private:
    nlohmann::json spin(const nlohmann::json& req);
    nlohmann::json adFreeSpin(const nlohmann::json& req);
    int drawSegment();

    LobbyContext& ctx_;
    std::mutex randomMutex_;
    std::mt19937_64 random_;
};

std::unique_ptr<LobbyFeature> makeDailySpin(LobbyContext& context);

}  // namespace server
