#pragma once
// The title scene's controller ("Title"): from the localised texts to the lobby.
//
// nextScene: "localize" -> version text -> server info ("E4" version box, "E3" maintenance
// box) -> download size of `list` (a question above kPatchQuestionBytes) -> goLogin (fade,
// background table loading, store set-up) -> startLogin (stored ID and password, or the
// games service) -> connectLobbyServer ("GetUserInfo.php", nickname check) -> "Menu".
// After a log-out (Global::logout_reloading) it goes straight to startLogin. Every step is a
// routine on this object, so leaving the scene ends whatever is still running.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Label;
class Panel;
class ProgressBar;
class Routine;
class CatalogueDownload;
class AsyncOperation;
}  // namespace engine

class Title : public engine::Cloneable<Title> {
public:
    static Title* instance;

    // Largest remote download that starts without asking.
    static constexpr std::uint64_t kPatchQuestionBytes = 2047999;
    // The question's size unit (its "{0}").
    static constexpr std::uint64_t kPatchUnitBytes = 1024000;
    static constexpr double kGamesSignInWait = 60.0;

    engine::Panel* titlePanel = nullptr;
    engine::Label* titleLabel = nullptr;
    engine::Label* loadingLabel = nullptr;
    engine::Label* verLabel = nullptr;
    engine::ProgressBar* downloadBar = nullptr;
    engine::GameObject* bgTitleImg = nullptr;
    engine::GameObject* bgTitle1Img = nullptr;
    engine::GameObject* bgTitle2Img = nullptr;
    // The remote asset groups the boot keeps up to date, in order.
    inline static const std::vector<std::string> kAssetGroups = {"collect", "yesi", "gamefish", "giveway", "item",
                                                                 "shop", "badge", "background", "prop", "fish"};
    std::vector<std::string> list = kAssetGroups;

    // Working state of the run.
    bool localizeLoading = false;
    std::int16_t errorType = 0;  // 0 none, 3 maintenance, 4 version out of date
    // The one-time grant of the last sign-in answer; the first "GetUserInfo.php" after the
    // sign-in sends it back (only its holder may install a new login key) and spends it.
    std::string signInGrant;

    engine::Routine nextScene();
    void runPatch();
    engine::Routine waitLoadingLocal();
    engine::Routine goLogin();
    void startLogin();
    engine::Routine StartLogin();
    engine::Routine GoogleLogin();
    void runGetUser();
    engine::Routine connectLobbyServer();
    void loadBundleTable();
    void loadMenu();
    engine::Routine nextSceneMenu();
    void openURL();

    // Fills the statics from a "S0" server-info answer.
    static void readServerInfo(const nlohmann::json& answer);
    // Fills UserMenuData from a "S0" user-info answer.
    static void readUserInfo(const nlohmann::json& answer);
    // The download question's "{0}" for `bytes`, or nullopt when no question is asked.
    static std::optional<std::uint64_t> patchQuestionSize(std::uint64_t bytes);

    void awake() override;
    void start() override;
    void onDestroy() override;
    void remap(const engine::CloneMap& map) override;

private:
    std::shared_ptr<engine::CatalogueDownload> download_;
};
