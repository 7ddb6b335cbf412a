#pragma once
// The games service as the client sees it: sign-in with a player id and name, achievement
// descriptions and progress, two leaderboards. A phone build would put the platform's own
// service behind this interface; the desktop uses ReferenceGamesService.
//
// Every completion runs later on the main thread (never inside the call that started it).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct GamesPlayer {
    std::string id;
    std::string name;
    // The service's proof of this sign-in for the game's own server (a server-side check
    // trusts a games id only together with it). Never shown or logged.
    std::string token;
};

struct GamesAchievement {
    std::string id;
    std::string title;
    std::string desc;  // shown once achieved
    int point = 0;
};

struct GamesScore {
    std::string playerId;
    std::string name;
    std::int64_t score = 0;
};

class GamesServiceClient {
public:
    virtual ~GamesServiceClient() = default;

    virtual bool isAuthenticated() const = 0;
    // The signed-in player (empty fields before sign-in).
    virtual const GamesPlayer& player() const = 0;
    // Signs the player in unless already signed in; done(true) once signed in.
    virtual void authenticate(std::function<void(bool ok)> done) = 0;
    virtual void signOut() = 0;

    virtual void loadAchievementDescriptions(std::function<void(std::optional<std::vector<GamesAchievement>>)> done) = 0;
    // Progress 0..100 of the achievement `achievementId`.
    virtual void reportProgress(const std::string& achievementId, double value, std::function<void(bool ok)> done) = 0;
    virtual void reportScore(const std::string& boardId, std::int64_t score, std::function<void(bool ok)> done) = 0;
    // Best scores of a board, highest first; nullopt on failure.
    virtual void loadScores(const std::string& boardId, std::function<void(std::optional<std::vector<GamesScore>>)> done) = 0;
};
