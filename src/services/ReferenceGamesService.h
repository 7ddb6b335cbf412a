#pragma once
// The games service of the reference server (plain JSON under <base>/: signin,
// achievements, progress, score, leaderboard), over the engine's HTTP client.
//
// Sign-in asks the player for a display name through `namePrompt` (the desktop's stand-in
// for the platform's account chooser); the server answers a stable player id for it. An
// empty name means the player cancelled. The first sign-in of a name registers it and the
// service answers the identity's secret, which `secrets` keeps (protected storage) and
// shows at every later sign-in; the session token of the answer goes with every write.
// Requests in flight are dropped with this object.

#include "services/GamesServiceClient.h"

#include <map>
#include <memory>
#include <string>

namespace engine {
class HttpClient;
}

class ReferenceGamesService final : public GamesServiceClient {
public:
    using NamePrompt = std::function<void(std::function<void(const std::string& name)> answer)>;
    // Where the secret of each player name is kept; without one, secrets last for the run.
    struct SecretKeeper {
        std::function<std::string(const std::string& name)> load;
        std::function<void(const std::string& name, const std::string& secret)> save;
    };

    // `baseUrl` e.g. "http://127.0.0.1:9090/games/" (a missing '/' is added).
    ReferenceGamesService(engine::HttpClient& http, std::string baseUrl, NamePrompt namePrompt,
                          SecretKeeper secrets = {});
    ~ReferenceGamesService() override;

    bool isAuthenticated() const override { return authenticated_; }
    const GamesPlayer& player() const override { return player_; }
    void authenticate(std::function<void(bool ok)> done) override;
    void signOut() override;
    void loadAchievementDescriptions(std::function<void(std::optional<std::vector<GamesAchievement>>)> done) override;
    void reportProgress(const std::string& achievementId, double value, std::function<void(bool ok)> done) override;
    void reportScore(const std::string& boardId, std::int64_t score, std::function<void(bool ok)> done) override;
    void loadScores(const std::string& boardId, std::function<void(std::optional<std::vector<GamesScore>>)> done) override;

    // Language of the descriptions (0 Korean, 1 English, 2 Japanese), asked each time the list
    // is loaded so that a language chosen after start-up applies; English when unset.
    std::function<int()> language;
    const std::string& baseUrl() const { return base_; }

private:
    void signInAs(const std::string& name, std::function<void(bool)> done);
    // Progress needs the service's achievement number: from the loaded descriptions.
    void sendProgress(int number, double value, std::function<void(bool)> done);

    engine::HttpClient& http_;
    std::string base_;
    NamePrompt namePrompt_;
    SecretKeeper secrets_;
    std::map<std::string, std::string> runSecrets_;  // used when no keeper is given
    GamesPlayer player_;
    bool authenticated_ = false;
    bool signingIn_ = false;
    std::vector<std::function<void(bool)>> waiting_;  // callers of a sign-in in progress
    std::vector<std::string> achievementNumbers_;  // id by service number, once loaded
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
