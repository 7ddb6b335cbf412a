#pragma once
// Stand-in for the phone platform's store: the coin packs it sells, the purchase sheet's
// confirmation (a purchase record signed with the store key), the consume call that marks
// a purchase used, and the purchases a player has not consumed yet. Plain JSON over HTTP
// under /store/. The buyer is the signed-in player (the store's account on a phone).
// Request threads only; the state lives in the database.

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>

namespace server {

struct ServerConfig;
class PlayerStore;
class StoreSigner;
class WebApi;
class HttpListener;

class StoreService {
public:
    StoreService(const ServerConfig& config, PlayerStore& store, const StoreSigner& signer, WebApi& api);
    void install(HttpListener& http);

    // The handlers, by path after /store/ (also called by tests).
    nlohmann::json products(const nlohmann::json& req);
    nlohmann::json purchase(const nlohmann::json& req);
    nlohmann::json consume(const nlohmann::json& req);
    nlohmann::json purchases(const nlohmann::json& req);

private:
    const ServerConfig& config_;
    PlayerStore& store_;
    const StoreSigner& signer_;
    WebApi& api_;
};

}  // namespace server
