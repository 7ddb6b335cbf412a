#pragma once
// "AndroidInApp.php": a player reports a store purchase record. The record's signature, its
// product and its buyer are checked again here; the purchase is recorded under its order id
// (a second report of one order is refused) and its medals are delivered as a gift from the
// store (-1) in the same transaction, so a purchase pays exactly once.

#include <memory>
#include <string>

#include "lobby/LobbyFeature.h"

namespace server {

class PurchaseFeature final : public LobbyFeature {
public:
    // `publicKeyPem`: the public half of the store's signing key.
    PurchaseFeature(LobbyContext& context, std::string publicKeyPem);
    std::vector<Route> routes() override;

    nlohmann::json report(const nlohmann::json& req);

private:
    LobbyContext& ctx_;
    std::string publicKeyPem_;
};

std::unique_ptr<LobbyFeature> makePurchaseFeature(LobbyContext& context);

}  // namespace server
