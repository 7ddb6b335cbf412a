#include "lobby/LobbyFeature.h"

namespace server {

// One line per feature; each factory is declared in the feature's own header.
std::vector<std::unique_ptr<LobbyFeature>> makeLobbyFeatures(LobbyContext& context) {
    std::vector<std::unique_ptr<LobbyFeature>> features;
    (void)context;
    return features;
}

}  // namespace server
