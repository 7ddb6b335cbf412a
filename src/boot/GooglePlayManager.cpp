/*
 * Links the game to a games service for sign-in, achievements and leaderboards, through one
 * manager that survives scene changes. On waking it becomes the shared instance and, if no service
 * was given and the web channel exists, builds the default one. Signing in stores the player's
 * identity and fills the global achievement list; reports and screens do nothing until then.
 * Service answers may come late, so their callbacks hold a weak lifetime token and drop the answer
 * once the object it stands for is gone.
 */
#include "boot/GooglePlayManager.h"

#include <nlohmann/json.hpp>

#include "core/Global.h"
#include "core/Log.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/platform/CredentialStore.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Routine.h"
#include "lobby/MessageBox.h"
#include "lobby/PopupManager.h"
#include "services/GamesLeaderboard.h"
#include "services/GamesSignInSheet.h"
#include "services/ReferenceGamesService.h"
#include "web/WebManager.h"

// While true, achievement and score reports are dropped, not queued.
bool GooglePlayManager::reportsPaused = false;
GooglePlayManager* GooglePlayManager::_instance = nullptr;

// Indexed by the achievement number passed to OnAddAchievement, so the order is part of the
// contract: 0 is "ACHIEV_BUY_BADGE" and 5 is "ACHIEV_DAILY_SPIN". Inserting an entry shifts all
// those after it.
std::array<std::string, GooglePlayManager::kAchievements> GooglePlayManager::achievementIds = {
    "ACHIEV_BUY_BADGE",   "ACHIEV_W_UP_WIN5",   "ACHIEV_SEVEN_4",  "ACHIEV_BUY_CCOIN",  "ACHIEV_COLLECT_CARD",
    "ACHIEV_DAILY_SPIN",  "ACHIEV_DAILY_CHECK", "ACHIEV_CHANGE_IMAGE", "ACHIEV_DEA_SQUIRT_4", "ACHIEV_BLUE_TANG_4",
    "ACHIEV_TURTLES_4",   "ACHIEV_BELL_4",      "ACHIEV_DRUM_4",   "ACHIEV_FLOWER_4",   "ACHIEV_BAR1_4",
    "ACHIEV_BAR2_4",      "ACHIEV_BAR3_4",      "ACHIEV_DRAGON_4"};
std::string GooglePlayManager::leaderBoardCCoin = "ccoin";
std::string GooglePlayManager::leaderBoardGCoin = "gcoin";
std::string GooglePlayManager::gamesServiceUrl = "http://127.0.0.1:9090/games/";

namespace {

engine::Platform* platform() {
    engine::Engine* e = engine::Engine::current();
    return e ? engine::Platform::of(*e) : nullptr;
}

}  // namespace

// Returns the existing manager when there is one, so each scene can call it. In that case the
// scene argument is unused.
GooglePlayManager& GooglePlayManager::create(engine::Scene& scene) {
    if (_instance) return *_instance;
    auto& go = scene.createObject("GooglePlayManager");
    auto& m = go.addComponent<GooglePlayManager>();
    go.dontDestroyOnLoad();
    return m;
}

void GooglePlayManager::setService(std::unique_ptr<GamesServiceClient> service) { service_ = std::move(service); }

// Claims the shared instance. A second manager only disables itself and gets no service.
void GooglePlayManager::awake() {
    if (_instance && _instance != this) {
        setEnabled(false);
        return;
    }
    _instance = this;
    // A service set earlier is kept. Without a web channel service_ stays null, which the methods
    // below treat as not signed in.
    if (!service_ && WebManager::http()) {
        ReferenceGamesService::SecretKeeper secrets;
        secrets.load = [](const std::string& name) {
            engine::Platform* p = platform();
            // A missing platform and a missing secret look the same to the service: an empty
            // string.
            return p ? p->credentials().get(kPlayerSecret + name).value_or(std::string()) : std::string();
        };
        secrets.save = [](const std::string& name, const std::string& secret) {
            engine::Platform* p = platform();
            // Failing to store the secret does not stop the sign-in.
            if (!p || !p->credentials().set(kPlayerSecret + name, secret))
                Log::warn("games: the player's secret could not be stored; this run keeps it");
        };
        auto svc = std::make_unique<ReferenceGamesService>(
            *WebManager::http(), gamesServiceUrl,
            [this](std::function<void(const std::string&)> answer) { askPlayerName(std::move(answer)); },
            std::move(secrets));
        // Read at each call, so a later language change is followed. Values outside 0 to 2 become
        // 1; an unset -1, for example, is sent as 1.
        svc->language = [] { return Global::gLang >= 0 && Global::gLang <= 2 ? Global::gLang : 1; };
        service_ = std::move(svc);
    }
}

void GooglePlayManager::onDestroy() {
    // The check keeps a disabled duplicate from clearing the real manager's entry when it is
    // destroyed.
    if (_instance == this) _instance = nullptr;
}

// Supplies the player name the service asks for. A remembered name is answered at once with no
// screen; otherwise the sign-in sheet is shown and the answer follows when the player is done with
// it.
void GooglePlayManager::askPlayerName(std::function<void(const std::string&)> answer) {
    if (auto* s = engine::Platform::currentSettings()) {
        std::string remembered = s->getString(kRememberedPlayer);
        if (!remembered.empty()) return answer(remembered);
    }
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->showPopup("GamesSignInSheet") : nullptr;
    auto* sheet = go ? go->getComponent<GamesSignInSheet>() : nullptr;
    if (!sheet) {
        Log::warn("games: no sign-in sheet to ask for a player name");
        // Answers with an empty name instead of returning silently, so the service is not left
        // waiting.
        return answer("");
    }
    sheet->ask([answer = std::move(answer)](const std::string& name) {
        // An empty name is not stored, so the sheet is shown again next time.
        if (auto* s = engine::Platform::currentSettings(); s && !name.empty()) s->setString(kRememberedPlayer, name);
        // The sheet is hidden before the answer is passed on, so whatever the answer opens does
        // not meet it.
        if (PopupManager* p = PopupManager::instance()) p->hidePopup("GamesSignInSheet");
        answer(name);
    });
}

void GooglePlayManager::cancelSignIn() {
    if (PopupManager* pm = PopupManager::instance(); pm && pm->getPopup("GamesSignInSheet"))
        pm->hidePopup("GamesSignInSheet");
}

// Starts a sign-in unless there is no service or the player is already in. A refused sign-in
// changes nothing here.
void GooglePlayManager::OnLogin() {
    if (!service_ || service_->isAuthenticated()) return;
    std::weak_ptr<const void> alive = gameObject().lifetime();
    service_->authenticate([this, alive](bool ok) {
        // Must come before any member is touched: the answer can arrive after the manager was
        // destroyed, when this no longer points to a live object.
        if (!ok || alive.expired()) return;
        loginID = service_->player().id;
        loginName = service_->player().name;
        loginToken = service_->player().token;
        GetAchievementDescriptions([](const std::vector<GamesAchievement>& list) {
            // Keyed by achievement id, so signing in again overwrites entries instead of doubling
            // them.
            for (const GamesAchievement& a : list) Global::gAchievList[a.id] = AchievementData{a.title, a.desc, a.point};
        });
    });
}

void GooglePlayManager::OnLogOut() {
    if (service_) service_->signOut();
}

// The callback runs only with a list. When not signed in, or when the service gives none, it is
// never called, so callers must not wait on it.
void GooglePlayManager::GetAchievementDescriptions(std::function<void(const std::vector<GamesAchievement>&)> callback) {
    if (!isSignedIn()) return;
    std::weak_ptr<const void> alive = gameObject().lifetime();
    service_->loadAchievementDescriptions([callback, alive](std::optional<std::vector<GamesAchievement>> list) {
        if (list && callback && !alive.expired()) callback(*list);
    });
}

// Reports to the games service first and tells the game's own server only after that succeeded, so
// the server does not record an achievement the service refused.
void GooglePlayManager::OnAddAchievement(int achiev, double value) {
    if (!isSignedIn() || reportsPaused) return;
    const std::string id = achiev >= 0 && achiev < kAchievements ? achievementIds[static_cast<std::size_t>(achiev)] : std::string();
    std::weak_ptr<const void> alive = gameObject().lifetime();
    service_->reportProgress(id, value, [this, id, alive](bool ok) {
        if (alive.expired()) return;
        if (ok) {
            // The server's answer is ignored; the routine only delivers the record.
            startRoutine(WebManager::call(WebManager::WEB_API_SET_ACHIEV_LIST,
                                          {{"id", loginID}, {"avkey", id},
                                           {"uniqid", std::to_string(UserMenuData::uniqId)}, {"loginkey", Global::gLoginKey}},
                                          [](const std::string&, const nlohmann::json&) {}, WebManager::IGNORE_SAME_USER));
            return;
        }
        PopupManager* pm = PopupManager::instance();
        engine::GameObject* go = pm ? pm->showPopup("MessageBox") : nullptr;
        // The empty last argument is the cancel text, leaving the box with OK alone.
        if (auto* box = go ? go->getComponent<MessageBox>() : nullptr) box->initMessageBox("Error !", Global::localize("OK"), "");
    });
}

void GooglePlayManager::OnAddLeaderBoard(std::int64_t score, bool ccoin) {
    if (!isSignedIn() || reportsPaused) return;
    // The empty callback means a failed score report goes unnoticed by the player.
    service_->reportScore(ccoin ? leaderBoardCCoin : leaderBoardGCoin, score, {});
}

// G-Coin is shown only when both arguments are 0; cCoin 0 with all 1 opens C-Coin.
void GooglePlayManager::OnShowLeaderBoard(int cCoin, int all) {
    if (!isSignedIn()) return;
    // The screen of all boards opens on the C-Coin board; its tabs switch between both.
    showBoard(all != 0 || cCoin != 0);
}

// Opens the board screen, or refills it when a tab is chosen. It uses service_ without a check, so
// the caller makes sure the player is signed in.
void GooglePlayManager::showBoard(bool ccoin) {
    PopupManager* pm = PopupManager::instance();
    engine::GameObject* go = pm ? pm->showPopup("GamesLeaderboard") : nullptr;
    auto* screen = go ? go->getComponent<GamesLeaderboard>() : nullptr;
    // Records the latest choice, which the answer below is compared with.
    shownBoard_ = ccoin ? leaderBoardCCoin : leaderBoardGCoin;
    if (!screen) return;
    // A tab press comes back into this method with the other board.
    screen->onSelect = [this](bool c) { showBoard(c); };
    const std::string title = ccoin ? "\u24D2 C-Coin" : "\u24D6 G-Coin";
    // Shows the new title over an empty list at once, so the previous board's rows do not stand
    // under it while the scores load.
    screen->show(title, std::vector<GamesScore>{});
    std::weak_ptr<const void> alive = go->lifetime();
    // The board id is copied into the callback. If C-Coin is asked for and G-Coin is tapped before
    // the answer, "ccoin" no longer equals shownBoard_ and the late list is dropped. A failed load
    // still reaches the screen, as an empty optional.
    service_->loadScores(shownBoard_, [screen, title, alive, board = shownBoard_, this](std::optional<std::vector<GamesScore>> list) {
        if (alive.expired() || board != shownBoard_) return;  // a later tab replaced this one
        screen->show(title, list);
    });
}

// Lets game code report without holding the manager; before it exists or after it is gone the
// report is dropped.
void GooglePlayManager::addAchievement(int achiev, double value) {
    if (_instance) _instance->OnAddAchievement(achiev, value);
}

void GooglePlayManager::addLeaderBoard(std::int64_t score, bool ccoin) {
    if (_instance) _instance->OnAddLeaderBoard(score, ccoin);
}
