#pragma once
// The lobby scene's controller ("Menu"): the signed-in player, the aquarium, the mail and
// gift counters (asked for every 60 s), the feature buttons, rewarded adverts completed on
// focus regain, the daily attendance reward and the entry into the four machine rooms.
//
// Lifetime: one per lobby visit; `instance` is set in awake and cleared in onDestroy. Every
// web request runs on this object, so leaving the scene ends whatever is still running.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/Global.h"
#include "engine/scene/Component.h"

namespace engine {
class Animator;
class GameObject;
class Label;
class Routine;
class UITexture;
}  // namespace engine

class Menu : public engine::Cloneable<Menu> {
public:
    static Menu* instance;

    static constexpr float kCounterPeriod = 60.f;
    static constexpr int kCountCap = 99;
    // The 100 room asks about free credit or the shop below this balance.
    static constexpr std::int64_t kLowBalance = 300;
    static constexpr int kAdLimit = 4;  // ads used above this: none left

    // The preview creatures in the order the play scene indexes them.
    static const std::vector<std::string>& creatureTemplates();

    // ---- scene references ----
    engine::UITexture* userImg = nullptr;
    engine::UITexture* badgeImg = nullptr;
    engine::UITexture* backgroundImg = nullptr;
    engine::Label* userCreditLabel = nullptr;
    engine::Label* userGiftLabel = nullptr;
    engine::Label* userNickLabel = nullptr;
    engine::Label* smsCntLabel = nullptr;
    engine::Label* giftCntLabel = nullptr;
    engine::GameObject* menuObj = nullptr;
    engine::GameObject* leaderboardSubMenuObj = nullptr;
    engine::GameObject* canFreeChargeObj = nullptr;
    engine::Label* picBtnLabel = nullptr;
    engine::Label* giftBtnLabel = nullptr;
    engine::Label* freeBtnLabel = nullptr;
    engine::Label* invenBtnLabel = nullptr;
    engine::Label* rankBtnLabel = nullptr;
    engine::Label* oddsBtnLabel = nullptr;
    engine::Label* collectBtnLabel = nullptr;
    engine::Label* chatBtnLabel = nullptr;
    engine::Label* exitBtnLabel = nullptr;
    engine::Animator* dailyAni = nullptr;
    engine::Animator* dailySpinAni = nullptr;
    // Seconds until the next counter request; the template sets the first wait.
    float getMailCountTime = 1.f;

    // The aquarium answer, kept for the fish and prop managers of the lobby.
    struct PropPlacement {
        std::int64_t key = 0;
        int idx = 0;
        int layer = 0;
        float posx = 0, posy = 0;
    };
    std::vector<int> aquariumFish;
    std::vector<PropPlacement> aquariumProps;

    // ---- buttons ----
    void mainClickUserImage();
    void mainClickSMSOpen();
    void mainClickGiftOpen();
    void mainClickFriendOpen();
    void mainClickSetting();
    void mainClickShop();
    void clickFreeCharge();
    void clickInventory();
    void clickCollect();
    void clickOdds();
    void clickRank();
    void mainClickLeader();
    void leaderSubMenuCCoin();
    void leaderSubMenuGCoin();
    // A tap outside the sub-menu (or the back key) closes it.
    void closeLeaderSubMenu();
    void mainClickMission();
    void mainDailySpinEvent();
    void mainDailyEvent();
    void clikGiftToCreate();
    void clickGiveway();
    void clickEmoticon();
    void mainClickGameStart100() { roomEntry(COIN_DROP_TYPE::DROP_100); }
    void mainClickGameStart500() { roomEntry(COIN_DROP_TYPE::DROP_500); }
    void mainClickGameStart1000() { roomEntry(COIN_DROP_TYPE::DROP_1000); }
    void mainClickGameStart10000() { roomEntry(COIN_DROP_TYPE::DROP_10000); }
    void clickQuitGame();

    // ---- used by other popups ----
    void setLocalaze();
    void dailySpinFinish(bool next);
    void getcountSMSnGift();
    void GoDaily();
    // Both balance labels from UserMenuData.
    void refreshBalances();

    // ---- answers (public for the popups that share them and for tests) ----
    void onCountAnswer(const std::string& code, const nlohmann::json& answer);
    void onItemUseAnswer(const std::string& code, const nlohmann::json& answer);
    // Shows `count` on `label` and its parent badge exactly when it is above 0.
    static void showCount(engine::Label* label, int count);

    // ---- hooks ----
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void onApplicationFocus(bool focused) override;
    void remap(const engine::CloneMap& map) override;

private:
    void roomEntry(COIN_DROP_TYPE type);
    void open(const std::string& popup);
    void openOrSoon(const std::string& popup);  // with the button sound
    void showOrSoon(const std::string& popup);
    void askGamesSignIn();
    void showLeaderBoard(bool ccoin);
    void loadPlayTemplates();
    engine::Routine loadCreatures();
    engine::Routine setCollection();
    engine::Routine gotoGame();
    void loadUserPicture();
    void loadBadge();
    void playDailyAnimations();
    void onBackKey();
    void postAdReward();
    bool entering_ = false;
};
