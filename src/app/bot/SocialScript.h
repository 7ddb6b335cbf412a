#pragma once
// The social tour's two-player script. The leading bot (player A) plays its own part through
// the social popups and orders the partner (player B, a second client it started) through
// the rest over a PartnerLink: A asks B for friendship and B accepts; A mails B by nickname
// and B reads and deletes it; A sends B C-Coin and B collects it (a replayed collect pays
// nothing); B reads the ranking and opens A's card; A removes B. After each step the player
// who acted asks the server for its own record and the figure the screen shows is set beside
// it (B's checks travel back with its answer).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/bot/SocialTour.h"

class PartnerLink;
class StepRunner;
class UiDriver;
namespace engine {
class Engine;
}

class SocialScript {
public:
    // Records one check: the step, the screen's figure, the server's, the planned one (if any).
    using Check = std::function<void(const std::string& step, const std::string& client, const std::string& server,
                                     const std::optional<std::string>& expected)>;

    SocialScript(engine::Engine& engine, UiDriver& ui, StepRunner& steps, PartnerLink& link);

    // Player A, signed in: waits for the partner, then runs the script. False once a step
    // failed (the step runner says which); `check` receives every check, B's included.
    bool lead(const Check& check);
    // Player B, signed in: announces itself, then carries out orders until told to stop.
    // False when a step failed or the leader went away.
    bool serve();

    static constexpr int kCoins = 500;
    // A: told both players' ids once the partner has signed in.
    std::function<void(std::int64_t a, std::int64_t b)> onPlayers;

private:
    struct Player {
        std::int64_t uid = 0;
        std::string nick;
    };
    using Order = std::function<bool(const nlohmann::json& args)>;

    // A: sends an order and waits for B's answer; B's checks go to the sink. False when B
    // failed or went away.
    bool order(const std::string& what, nlohmann::json args = nlohmann::json::object());
    bool leadFriendship();
    bool leadMail();
    bool leadCoins();
    bool leadRanking();
    bool leadRemoval();
    // Players made through the web API until the ranking can show a full page.
    bool fillRanking();

    // B's orders.
    bool acceptFriend(const nlohmann::json& args);
    bool readMail(const nlohmann::json& args);
    bool collectCoins(const nlohmann::json& args);
    bool viewRanking(const nlohmann::json& args);
    bool noFriendsLeft(const nlohmann::json& args);

    void check(const std::string& step, const std::string& client, const std::string& server,
               const std::optional<std::string>& expected = std::nullopt);
    // The server's answer to this player's own signed-in request; nullopt (the step failed)
    // when there was none or it was refused.
    std::optional<nlohmann::json> ask(const std::string& step, const char* endpoint, nlohmann::json extra = nlohmann::json::object());
    // This player's friends as the server lists them, and as the friends popup shows them.
    bool checkFriends(const std::string& step, const std::optional<std::string>& expected);
    bool expectBox(const std::string& step, const char* key);

    engine::Engine& eng_;
    UiDriver& ui_;
    StepRunner& steps_;
    PartnerLink& link_;
    SocialTour tour_;
    Check sink_;                    // A: the report; B: collected into partnerChecks_
    nlohmann::json partnerChecks_;  // B: the checks of the order being carried out
    Player a_, b_;
    std::map<std::string, Order> orders_;
};
