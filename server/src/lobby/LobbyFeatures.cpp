#include "lobby/LobbyFeature.h"

#include "lobby/FriendsFeature.h"
#include "lobby/GiftsFeature.h"
#include "lobby/MailFeature.h"
#include "lobby/RankingFeature.h"

namespace server {

// One line per feature; each factory is declared in the feature's own header.
std::vector<std::unique_ptr<LobbyFeature>> makeLobbyFeatures(LobbyContext& context) {
    std::vector<std::unique_ptr<LobbyFeature>> features;
    features.push_back(makeFriendsFeature(context));
    features.push_back(makeMailFeature(context));
    features.push_back(makeGiftsFeature(context));
    features.push_back(makeRankingFeature(context));
    return features;
}

}  // namespace server
