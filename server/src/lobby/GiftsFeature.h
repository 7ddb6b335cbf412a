#pragma once
// The gift box and coin sending: the list of waiting gifts, collecting ticked gifts into the
// balances, a friend's balances for the sending form, and sending C-Coin (or G-Coin after a
// rewarded advert) to a friend's gift box. Every debit and credit runs in one write.

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>

#include "lobby/LobbyFeature.h"

namespace server {

class Database;

class GiftsFeature : public LobbyFeature {
public:
    explicit GiftsFeature(LobbyContext& context);
    std::vector<Route> routes() override;

    static constexpr std::size_t kMaxListed = 200;    // oldest waiting gifts in one list
    static constexpr std::size_t kMaxCollectIds = 100;
    // Name shown for gifts the game itself sends (sender 0 or -1).
    static constexpr const char* kGameSenderName = "Brinewick";

    // A G-Coin send spends one watched coin-sending advert of the sender, inside the send's
    // write (so a refused send keeps it). False when the sender has none: the send is refused
    // with "E12".
    static bool takeSendCoinAdCredit(Database& db, std::int64_t sender, std::int64_t now);

private:
    nlohmann::json list(const nlohmann::json& req);
    nlohmann::json collect(const nlohmann::json& req);
    nlohmann::json otherUserCoin(const nlohmann::json& req);
    nlohmann::json sendCoin(const nlohmann::json& req);
    // G-Coin in one random box, drawn from the server's own table.
    std::int64_t drawRandomBox();

    LobbyContext& ctx_;
    std::mutex randomMutex_;
    std::mt19937_64 random_;
};

std::unique_ptr<LobbyFeature> makeGiftsFeature(LobbyContext& context);

}  // namespace server
