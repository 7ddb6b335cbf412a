#pragma once
// The enciphered web API: each endpoint takes the JSON object of the "json" form field
// (already deciphered) and returns the JSON object to encipher back. Calls made after
// sign-in check "uniqid" against the player's current "loginkey" and answer "ES" when
// the key is not the current one.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "config/ServerConfig.h"
#include "lobby/LobbyFeature.h"

namespace server {

class PlayerStore;
class PasswordHash;
class GameServer;
class GamesService;
class SignInGuard;

class WebApi {
public:
    using Clock = std::function<std::int64_t()>;  // unix seconds

    WebApi(const ServerConfig& config, PlayerStore& store, const PasswordHash& hasher, Clock clock);
    ~WebApi();

    // Set once the listeners are bound, for the server-info answer and the kick on a new key.
    void setGameServer(GameServer* game) { game_ = game; }
    void setBaseUrl(std::string webUrl, std::string imgUrl) {
        webUrl_ = std::move(webUrl);
        imgUrl_ = std::move(imgUrl);
    }

    // Set once the games service runs: the games sign-in checks its session tokens.
    void setGamesService(GamesService* games) { games_ = games; }

    bool knows(const std::string& endpoint) const { return handlers_.count(endpoint) != 0; }
    // Every endpoint call() answers, by name.
    std::vector<std::string> endpoints() const;
    // True for the endpoints also answered on a GET without a body ("GetRank.php").
    bool knowsGet(const std::string& endpoint) const { return getEndpoints_.count(endpoint) != 0; }
    // The answer for one request from `address` (the caller's IP address); {"code": "E1"}
    // for an unknown endpoint.
    nlohmann::json call(const std::string& endpoint, const nlohmann::json& request, const std::string& address = "");

    // The picture upload: the sign-in keys come in `request`, the JPEG bytes beside them.
    nlohmann::json upload(const nlohmann::json& request, const std::string& jpeg);
    std::string picturePath(std::int64_t id) const;

    // Shared by every endpoint, lobby features included.
    // True with `id` set when the request's id and "loginkey" name a signed-in player;
    // otherwise false with `answer` set to "ES".
    bool signedIn(const nlohmann::json& req, std::int64_t& id, nlohmann::json& answer, const char* idKey = "uniqid");
    std::int64_t now() const { return clock_(); }
    SignInGuard& signInGuard() { return *guard_; }
    std::string today() const;  // UTC day of now(), "YYYY-MM-DD"

private:
    using Handler = std::function<nlohmann::json(const nlohmann::json&, const std::string& address)>;
    using json = nlohmann::json;

    json serverInfo(const json& req);
    json login(const json& req, const std::string& address);
    json join(const json& req);
    json googleLogin(const json& req);
    json getUserInfo(const json& req, const std::string& address);
    json setUserNick(const json& req);
    json findPass(const json& req);
    json changePass(const json& req, const std::string& address);
    // The "S0" answer of a sign-in: the player's id and a fresh one-time grant.
    json signedInAnswer(std::int64_t id);
    nlohmann::json smsGiftCount(const nlohmann::json& req);
    nlohmann::json dailyReward(const nlohmann::json& req);
    nlohmann::json setAchievList(const nlohmann::json& req);
    nlohmann::json giftToCredit(const nlohmann::json& req);

    const ServerConfig& config_;
    PlayerStore& store_;
    const PasswordHash& hasher_;
    Clock clock_;
    GameServer* game_ = nullptr;
    std::string webUrl_;
    std::string imgUrl_;
    std::map<std::string, Handler> handlers_;
    std::set<std::string> getEndpoints_;
    LobbyContext lobby_;
    std::vector<std::unique_ptr<LobbyFeature>> features_;
    GamesService* games_ = nullptr;
    std::unique_ptr<SignInGuard> guard_;
    // Checked against when an account is unknown, so both cost the same time.
    std::string dummyHash_;
};

// Text or number fields of a request as the client sends them ("uniqid" as text or number).
std::optional<std::int64_t> jsonInt(const nlohmann::json& obj, const char* key);
std::string jsonText(const nlohmann::json& obj, const char* key);

}  // namespace server
