/*
 * Builds the lobby's features and returns them as one list that owns them. Each factory receives
 * the same context, and mail, missions, purchases, ranking and rewarded ads keep a reference to
 * it, so the caller must keep the context alive as long as the list. The tables are loaded once
 * per call, before the first feature that needs them is made.
 */
#include "lobby/LobbyFeature.h"

#include "Server.h"
#include "lobby/AquariumFeature.h"
#include "lobby/CollectionFeature.h"
#include "lobby/DailySpin.h"
#include "lobby/FreeCredit.h"
#include "lobby/FriendsFeature.h"
#include "lobby/GiftsFeature.h"
#include "lobby/GiveawayFeature.h"
#include "lobby/HistoryFeature.h"
#include "lobby/InventoryFeature.h"
#include "lobby/ItemTables.h"
#include "lobby/MailFeature.h"
#include "lobby/Missions.h"
#include "lobby/PurchaseFeature.h"
#include "lobby/RankingFeature.h"
#include "lobby/RewardedAds.h"
#include "lobby/ShopFeature.h"

namespace server {

// One line per feature; each factory is declared in the feature's own header.
std::vector<std::unique_ptr<LobbyFeature>> makeLobbyFeatures(LobbyContext& context) {
    std::vector<std::unique_ptr<LobbyFeature>> features;
    features.push_back(makeRewardedAds(context));
    features.push_back(makeFreeCredit(context));
    features.push_back(makeDailySpin(context));
    features.push_back(makeMissions(context));
    // The economy features share the server's copy of the item tables.
    auto items = ItemTables::load(defaultTablesDir(context.config));
    // These four hold the same table set through one shared pointer, so a price or sale value
    // cannot differ between them.
    features.push_back(makeShopFeature(context, items));
    features.push_back(makeInventoryFeature(context, items));
    features.push_back(makeCollectionFeature(context, items));
    features.push_back(makeAquariumFeature(context, items));
    // From here on the factories take the context alone.
    features.push_back(makePurchaseFeature(context));
    features.push_back(makeGiveawayFeature(context));
    features.push_back(makeFriendsFeature(context));
    features.push_back(makeMailFeature(context));
    features.push_back(makeGiftsFeature(context));
    features.push_back(makeRankingFeature(context));
    features.push_back(makeHistoryFeature(context));
    return features;
}

}  // namespace server
