#pragma once
// Friends: the friend list, requests waiting for an answer, the search by nickname, sending,
// accepting and refusing a request, and removing a friend. A friendship is two rows (one per
// direction, state 1); a request is one row from the asker to the other player (state 0).

#include <cstdint>
#include <memory>

#include "lobby/LobbyFeature.h"

namespace server {

class Database;

class FriendsFeature : public LobbyFeature {
public:
    explicit FriendsFeature(LobbyContext& context) : ctx_(context) {}
    std::vector<Route> routes() override;

    // True when `a` and `b` are friends; read on `db` (inside a write it sees that write).
    static bool areFriends(Database& db, std::int64_t a, std::int64_t b);

private:
    nlohmann::json list(const nlohmann::json& req, bool waiting);
    nlohmann::json find(const nlohmann::json& req);
    nlohmann::json request(const nlohmann::json& req);
    nlohmann::json accept(const nlohmann::json& req);
    nlohmann::json refuse(const nlohmann::json& req);
    nlohmann::json remove(const nlohmann::json& req);

    LobbyContext& ctx_;
};

std::unique_ptr<LobbyFeature> makeFriendsFeature(LobbyContext& context);

}  // namespace server
