#include "lobby/LobbyFeature.h"

#include "lobby/DailySpin.h"
#include "lobby/FreeCredit.h"
#include "lobby/Missions.h"
#include "lobby/RewardedAds.h"

namespace server {

// One line per feature; each factory is declared in the feature's own header.
std::vector<std::unique_ptr<LobbyFeature>> makeLobbyFeatures(LobbyContext& context) {
    std::vector<std::unique_ptr<LobbyFeature>> features;
    features.push_back(makeRewardedAds(context));
    features.push_back(makeFreeCredit(context));
    features.push_back(makeDailySpin(context));
    features.push_back(makeMissions(context));
    return features;
}

}  // namespace server
