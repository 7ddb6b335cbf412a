#include "lobby/LobbyFeature.h"

#include "lobby/Giveaway.h"
#include "lobby/InAppPurchase.h"

namespace server {

// One line per feature; each factory is declared in the feature's own header.
std::vector<std::unique_ptr<LobbyFeature>> makeLobbyFeatures(LobbyContext& context) {
    std::vector<std::unique_ptr<LobbyFeature>> features;
    features.push_back(makeInAppPurchase(context));
    features.push_back(makeGiveaway(context));
    return features;
}

}  // namespace server
