// Missions in the lobby against the reference server: a mission completed through the games
// service is recorded for the signed-in player (also one who signed in with ID and password
// and joined the games service later), listed as ready, and its reward is collected once.
#include <gtest/gtest.h>

#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "lobby/Menu.h"
#include "rewards/RewardsLobby.h"
#include "rewards/missions/MissionItem.h"
#include "rewards/missions/MissionPopup.h"
#include "services/GamesServiceClient.h"

namespace {

using rewards_test::RewardsLobby;

// A games service the player has just joined from the lobby: signed in, every report taken.
class JoinedGamesService final : public GamesServiceClient {
public:
    bool isAuthenticated() const override { return true; }
    const GamesPlayer& player() const override { return player_; }
    void authenticate(std::function<void(bool)> done) override {
        if (done) done(true);
    }
    void signOut() override {}
    void loadAchievementDescriptions(std::function<void(std::optional<std::vector<GamesAchievement>>)> done) override {
        if (done) done(std::vector<GamesAchievement>{});
    }
    void reportProgress(const std::string&, double, std::function<void(bool)> done) override {
        if (done) done(true);
    }
    void reportScore(const std::string&, std::int64_t, std::function<void(bool)> done) override {
        if (done) done(true);
    }
    void loadScores(const std::string&, std::function<void(std::optional<std::vector<GamesScore>>)> done) override {
        if (done) done(std::vector<GamesScore>{});
    }

private:
    GamesPlayer player_{"g-joined-later", "Tester"};
};

struct Missions : ::testing::Test {
    RewardsLobby c;
    void SetUp() override {
        c.enterLobby();
        Menu::instance->getMailCountTime = 1e6f;
        GooglePlayManager& gp = GooglePlayManager::create(c.eng().scenes().activeScene());
        gp.setService(std::make_unique<JoinedGamesService>());
        gp.loginID = "g-joined-later";
        Global::gAchievList.clear();
        for (const char* key : {"ACHIEV_BELL_4", "ACHIEV_DAILY_SPIN", "ACHIEV_DRAGON_4"})
            Global::gAchievList[key] = AchievementData{std::string("Title of ") + key, "Description", 1500};
    }
    void TearDown() override { Global::gAchievList.clear(); }
    std::string player() const { return std::to_string(c.id()); }
    MissionItem* row(const std::string& key) {
        engine::GameObject* go = c.shown("MissionPopup");
        return go ? go->getComponent<MissionPopup>()->row(key) : nullptr;
    }
    void openMissions() {
        c.tap("Menu", "UIRoot/MenuObj/MissionBtn");
        ASSERT_NE(c.shown("MissionPopup"), nullptr);
        ASSERT_TRUE(c.runUntil([&] { return c.shown("LoadingPopup") == nullptr; }));
    }
};

TEST_F(Missions, ACompletedMissionIsCollectedOnceIntoTheGiftBox) {
    // Completed in the lobby (the daily spin): recorded for this player though no games
    // identity is stored for it.
    GooglePlayManager::addAchievement(static_cast<int>(GooglePlayManager::ACHIEV::ACHIEV_DAILY_SPIN), 100);
    ASSERT_TRUE(c.runUntil([&] {
        return c.dbNumber("SELECT COUNT(*) FROM achievements WHERE player_id=" + player()) == 1;
    }));

    openMissions();
    EXPECT_EQ(c.labelText("MissionPopup", "box/title"), Global::localize("TITLE_ACHIVE"));
    MissionItem* done = row("ACHIEV_DAILY_SPIN");
    MissionItem* playing = row("ACHIEV_BELL_4");
    ASSERT_TRUE(done && playing);
    EXPECT_EQ(done->xpLabel->text, "1,500");
    EXPECT_EQ(done->rewardBtnLabel->text, Global::localize("REWARD"));
    EXPECT_TRUE(done->rewardBtn->interactable);
    EXPECT_EQ(playing->rewardBtnLabel->text, Global::localize("PLAYING"));
    EXPECT_FALSE(playing->rewardBtn->interactable);

    c.tap(done->rewardBtn->gameObject());
    ASSERT_TRUE(c.runUntil([&] { return done->aType == MissionItem::ACHIEV_TYPE::REWARD; }));
    EXPECT_EQ(done->rewardBtnLabel->text, Global::localize("PAY"));
    EXPECT_FALSE(done->rewardBtn->interactable);
    EXPECT_EQ(UserMenuData::giftSmsCount, 1);
    EXPECT_EQ(c.dbNumber("SELECT rewarded FROM achievements WHERE avkey='ACHIEV_DAILY_SPIN' AND player_id=" + player()), 1);
    const std::string paid = "SELECT COALESCE(SUM(amount),0) FROM gifts WHERE kind='gcoin' AND to_id=" + player();
    EXPECT_EQ(c.dbNumber(paid), c.server().config.missionReward);

    // A second tap sends nothing; the list shown again keeps it collected.
    c.tap(done->rewardBtn->gameObject());
    c.runSeconds(0.5);
    EXPECT_EQ(c.dbNumber(paid), c.server().config.missionReward);
    c.tap("MissionPopup", "box/closeBtn");
    EXPECT_EQ(c.shown("MissionPopup"), nullptr);
    openMissions();
    ASSERT_NE(row("ACHIEV_DAILY_SPIN"), nullptr);
    EXPECT_EQ(row("ACHIEV_DAILY_SPIN")->aType, MissionItem::ACHIEV_TYPE::REWARD);
    EXPECT_EQ(row("ACHIEV_DRAGON_4")->aType, MissionItem::ACHIEV_TYPE::PLAYING);
}

}  // namespace
