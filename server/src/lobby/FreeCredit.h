#pragma once
// Free credit for a player short of medals:
//   "FreeCharge.php"   {uniqid, loginkey} -> "medal": the free charge, only below 300 medals
//                      and an hour after the last one; "E10" otherwise.
//   "FreeAdCharge.php" {uniqid, loginkey} -> "adscnt", "medal": one watched "coins" advert
//                      pays the advert amount, at most five a day; "E10" without a pending
//                      advert reward or past the day's five. The client's "checkcnt" is
//                      not trusted and not read.

#include <memory>

#include "lobby/LobbyFeature.h"

namespace server {

class FreeCredit final : public LobbyFeature {
public:
    static constexpr std::int64_t kBalanceBelow = 300;
    static constexpr std::int64_t kWaitSeconds = 3600;
    static constexpr int kAdsPerDay = 5;

    explicit FreeCredit(LobbyContext& context) : ctx_(context) {}
    std::vector<Route> routes() override;

private:
    nlohmann::json freeCharge(const nlohmann::json& req);
    nlohmann::json freeAdCharge(const nlohmann::json& req);
    LobbyContext& ctx_;
};

std::unique_ptr<LobbyFeature> makeFreeCredit(LobbyContext& context);

}  // namespace server
