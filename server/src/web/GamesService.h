#pragma once
// Stand-in for the phone platform's games service: sign-in identities, the 18 achievement
// descriptions in three languages, achievement progress and the two leaderboards.
// Plain JSON over HTTP under /games/.

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace httplib {
class Server;
}

namespace server {

class DatabasePool;

class GamesService {
public:
    explicit GamesService(DatabasePool& pool) : pool_(pool) {}
    void install(httplib::Server& http);

    // The achievement ids in number order ("ACHIEV_BUY_BADGE" is number 0).
    static const char* achievementId(int number);
    nlohmann::json achievements(int lang) const;

private:
    DatabasePool& pool_;
};

}  // namespace server
