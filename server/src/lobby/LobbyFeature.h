#pragma once
// A lobby feature of the web API (friends, mail, shop, ...): its endpoints and the store
// queries only it uses live in its own pair of files under lobby/, and it is listed once
// in LobbyFeatures.cpp. Endpoints run on the web listener's threads; a feature keeps no
// state of its own beyond what the database holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace server {

struct ServerConfig;
class PlayerStore;
class WebApi;

// What every feature may use: the settings, the shared balance operations, the clock and
// the sign-in check of the web API.
struct LobbyContext {
    const ServerConfig& config;
    PlayerStore& store;
    WebApi& api;
};

class LobbyFeature {
public:
    using Handler = std::function<nlohmann::json(const nlohmann::json&)>;
    struct Route {
        std::string endpoint;  // "GetMyFriend.php"
        Handler handler;
        // Also answered on a GET without a body (the handler then gets an empty object).
        bool get = false;
    };

    virtual ~LobbyFeature() = default;
    virtual std::vector<Route> routes() = 0;
};

// Every lobby feature, in the order their routes are registered.
std::vector<std::unique_ptr<LobbyFeature>> makeLobbyFeatures(LobbyContext& context);

}  // namespace server
