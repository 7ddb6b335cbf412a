#pragma once
// Stand-in for the phone platform's games service: sign-in identities, the 18 achievement
// descriptions in three languages, achievement progress and the two leaderboards.
// Plain JSON over HTTP under /games/.
//
// Its sign-in sheet asks for a player name and that identity's secret: the first sign-in of
// a name registers the identity and answers a new secret, which the player's device keeps;
// later sign-ins must show it. Every sign-in answers a session token (valid for a day),
// which every write of the service needs and which the game's server checks before it
// trusts a games id ("GoogleLogin_New.php"), as a real service's server-side check would.
// Player ids stay public (the leaderboards list them) and sign nobody in.

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace server {

class DatabasePool;
class HttpListener;

class GamesService {
public:
    using Clock = std::function<std::int64_t()>;  // unix seconds
    static constexpr std::int64_t kSessionSeconds = 24 * 3600;

    GamesService(DatabasePool& pool, Clock clock) : pool_(pool), clock_(std::move(clock)) {}
    void install(HttpListener& http);

    // True when `token` is a live session of the identity `gid`.
    bool sessionValid(const std::string& gid, const std::string& token);

    // The achievement ids in number order ("ACHIEV_BUY_BADGE" is number 0).
    static const char* achievementId(int number);
    nlohmann::json achievements(int lang) const;

private:
    // The identity a live session token belongs to.
    std::optional<std::string> sessionOwner(const std::string& token);
    std::string newSession(const std::string& gid);

    DatabasePool& pool_;
    Clock clock_;
};

}  // namespace server
