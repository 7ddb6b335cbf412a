#pragma once
// The single link to the games service: sign-in (player id and display name for the web
// sign-in), achievement descriptions into Global::gAchievList, achievement progress (each
// success recorded with "SetAchievList.php"), the C-Coin and G-Coin leaderboards and the
// leaderboard screen. The first manager becomes `instance` and survives scene changes; a
// later duplicate does nothing. Main thread only.
//
// The service behind it is ReferenceGamesService at `gamesServiceUrl` unless a test or a
// platform build hands another one to setService before the object wakes.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "services/GamesServiceClient.h"

namespace engine {
class Scene;
}

class GooglePlayManager : public engine::Cloneable<GooglePlayManager> {
public:
    enum class ACHIEV : int {
        ACHIEV_BUY_BADGE = 0, ACHIEV_W_UP_WIN5 = 1, ACHIEV_SEVEN_4 = 2, ACHIEV_BUY_CCOIN = 3,
        ACHIEV_COLLECT_CARD = 4, ACHIEV_DAILY_SPIN = 5, ACHIEV_DAILY_CHECK = 6, ACHIEV_CHANGE_IMAGE = 7,
        ACHIEV_DEA_SQUIRT_4 = 8, ACHIEV_BLUE_TANG_4 = 9, ACHIEV_TURTLES_4 = 10, ACHIEV_BELL_4 = 11,
        ACHIEV_DRUM_4 = 12, ACHIEV_FLOWER_4 = 13, ACHIEV_BAR1_4 = 14, ACHIEV_BAR2_4 = 15,
        ACHIEV_BAR3_4 = 16, ACHIEV_DRAGON_4 = 17
    };
    static constexpr int kAchievements = 18;

    // ---- settings: the service's ids of the achievements (by number) and the two boards ----
    static std::array<std::string, kAchievements> achievementIds;
    static std::string leaderBoardCCoin;
    static std::string leaderBoardGCoin;
    static std::string gamesServiceUrl;
    // Plain setting where the desktop stand-in remembers the last player name, so later
    // starts sign in without the sheet (as a phone's service does).
    static constexpr const char* kRememberedPlayer = "GamesPlayer";

    // While set (a recorded cycle is being replayed) no achievement or score is reported.
    static bool reportsPaused;
    static GooglePlayManager* _instance;
    static GooglePlayManager* instance() { return _instance; }
    // Makes the manager object in `scene` unless one exists; it survives scene changes.
    static GooglePlayManager& create(engine::Scene& scene);

    std::string loginID;
    std::string loginName;
    // The service's session token of this sign-in, sent with "GoogleLogin_New.php".
    std::string loginToken;
    // Protected-storage key prefix of the stand-in's per-name secrets.
    static constexpr const char* kPlayerSecret = "GamesSecret.";

    GooglePlayManager() = default;
    // A copy (template clone) gets no service: it wakes as a duplicate or makes its own.
    GooglePlayManager(const GooglePlayManager& o) : Cloneable(o) {}

    void setService(std::unique_ptr<GamesServiceClient> service);
    GamesServiceClient* service() const { return service_.get(); }
    bool isSignedIn() const { return service_ && service_->isAuthenticated(); }

    void OnLogin();
    void OnLogOut();
    void OnAddAchievement(int achiev, double value);
    void OnAddLeaderBoard(std::int64_t score, bool ccoin);
    void OnShowLeaderBoard(int cCoin, int all);
    void GetAchievementDescriptions(std::function<void(const std::vector<GamesAchievement>&)> callback);

    // The same calls for code that may run without a manager (then they do nothing).
    static void addAchievement(int achiev, double value);
    static void addLeaderBoard(std::int64_t score, bool ccoin);

    // Closes the sign-in sheet if it is open (the caller stopped waiting).
    void cancelSignIn();
    // Board shown last by OnShowLeaderBoard ("" before any).
    const std::string& shownBoard() const { return shownBoard_; }

    void awake() override;
    void onDestroy() override;
    void onApplicationQuit() override { OnLogOut(); }

private:
    void askPlayerName(std::function<void(const std::string&)> answer);
    void showBoard(bool ccoin);

    std::unique_ptr<GamesServiceClient> service_;
    std::string shownBoard_;
};
