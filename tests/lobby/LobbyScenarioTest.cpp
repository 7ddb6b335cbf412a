// The lobby against the reference server in one process on loopback: balances and counters,
// "ES" answers, the 100-room check, room entry, log-out, and live volume and language.

#include "LobbyFixture.h"

#include <fstream>

#include "engine/assets/AssetCatalogue.h"
#include "core/TableReader.h"
#include "engine/ui/Sprite.h"
#include "lobby/OddsPopup.h"
#include "lobby/PlayTemplates.h"
#include "play/RealityCheck.h"

namespace {

// The mail is added before the lobby opens, so the first counter request already finds 150 unread.
// The two money labels are compared through the same formatter the client uses, not as fixed text.
TEST_F(Lobby, ShowsBalancesAndCapsTheCounters) {
    addUnreadMail(150);
    Menu& m = enterLobby();
    EXPECT_EQ(m.userNickLabel->text, "Tester");
    EXPECT_EQ(m.userCreditLabel->text, Global::ConvertDisplayNumber(299));
    EXPECT_EQ(m.userGiftLabel->text, Global::ConvertDisplayNumber(1000));
    EXPECT_EQ(m.picBtnLabel->text, Global::localize("IMAGE_BTN"));
    for (const char* tile : {"MailBtn", "GiftBtn", "FriendBtn", "ShopBtn", "InvenBtn", "MissionBtn", "DailyBtn",
                             "DailySpinBtn", "GivewayBtn"}) {
        // Each step tolerates a missing object, so a tile absent from the template fails the
        // assertion with its name instead of crashing.
        engine::GameObject* caption = m.gameObject().findDeep(tile);
        caption = caption ? caption->findChild("Caption") : nullptr;
        auto* label = caption ? caption->getComponent<engine::Label>() : nullptr;
        ASSERT_NE(label, nullptr) << tile;
        EXPECT_FALSE(label->text.empty()) << tile;
    }
    // The first counter request comes when the template's starting wait runs out.
    ASSERT_TRUE(runUntil([] { return UserMenuData::smsCount != 0; }));
    // 150 unread messages are held to 99, both in the stored count and on the label.
    EXPECT_EQ(UserMenuData::smsCount, 99);
    EXPECT_EQ(m.smsCntLabel->text, "99");
    // The badge is the label's parent object, and that is what gets shown or hidden.
    EXPECT_TRUE(m.smsCntLabel->gameObject().parent()->activeSelf());
    EXPECT_FALSE(m.giftCntLabel->gameObject().parent()->activeSelf());  // 0 gifts: badge hidden
    EXPECT_GT(m.getMailCountTime, 50.f);                               // next one in 60 s
}

// The marker needs both conditions: fewer than 5 ads watched and no wait left. 4 ads with wait 0
// shows it; a fifth ad hides it, and so does a wait of 1 even with no ads.
TEST_F(Lobby, FreeCreditMarkerFollowsAdsAndWait) {
    Menu& m = enterLobby();
    struct Case {
        int ads;
        std::int64_t wait;
        bool shown;
    } cases[] = {{4, 0, true}, {5, 0, false}, {0, 1, false}};
    for (const Case& c : cases) {
        UserMenuData::adsCount = c.ads;
        UserMenuData::chargeTime = c.wait;
        // The fields are set directly with no notification, so the menu has to pick them up within
        // one frame.
        frames(1);
        EXPECT_EQ(m.canFreeChargeObj->activeSelf(), c.shown) << c.ads << " " << c.wait;
        UserMenuData::chargeTime = 0;
    }
}

// Only the server's key changes, so the client's next request carries an outdated one and the
// same-user box follows.
TEST_F(Lobby, SignedInElsewhereAsksToQuit) {
    enterLobby();
    srv->store().setLoginKey(id, "a-newer-sign-in");
    // Called directly so the test need not wait for the counter timer.
    Menu::instance->getcountSMSnGift();
    ASSERT_TRUE(runUntil([&] { return boxText() == Global::localize("SAME_USER"); }));
    // Here the box's button leads to the quit hook, which the fixture replaced with one that only
    // sets a flag.
    openBox()->ok2Click();
    EXPECT_TRUE(quitAsked);
}

// The server's fixed clock puts both requests on the same day, so the second is bound to be
// refused.
TEST_F(Lobby, DailyRewardTwiceAnswersAlreadyTaken) {
    Menu& m = enterLobby();
    // Cleared first so that the wait below ends on the server's answer and not on a value left by
    // an earlier test.
    UserMenuData::dailyReward = false;
    m.GoDaily();
    ASSERT_TRUE(runUntil([] { return UserMenuData::dailyReward; }));
    // The fixture starts the gift count at 0, so 1 means the reward was counted once.
    EXPECT_EQ(UserMenuData::giftSmsCount, 1);
    m.GoDaily();  // the server refuses a second one today
    ASSERT_TRUE(runUntil([&] { return boxText() == Global::localize("ALREADY_DAILY_REWARD"); }));
}

TEST_F(Lobby, RoomEntryChecksTemplatesAndTheHundredRoomBalance) {
    Menu& m = enterLobby();
    // Before the play templates arrive the rooms do nothing.
    engine::GameObject* stand = Global::reelObjFaps;
    // Both template pointers are saved here and put back at the end, because they are global and
    // shared with other tests.
    engine::GameObject* hit = Global::hitAction;
    Global::reelObjFaps = Global::hitAction = nullptr;
    m.mainClickGameStart10000();
    frames(2);
    EXPECT_EQ(openBox(), nullptr);
    // Null means the loading popup was never even created, so the click stopped before any
    // connection attempt.
    EXPECT_EQ(PopupManager::instance()->getPopup("LoadingPopup"), nullptr);

    engine::GameObject placeholder("Template");
    // The entry check only needs the pointers to be set, so one empty object serves for both. It
    // is a local, so the globals must stop pointing at it before the test returns.
    Global::reelObjFaps = Global::hitAction = &placeholder;
    m.mainClickGameStart100();  // 299 C-Coin: asked first
    frames(1);
    EXPECT_EQ(boxText(), Global::localize("INGAME_CHARGE_OPEN"));
    // The room is already chosen while the question is still open, which is why CANCEL can go on
    // into it.
    EXPECT_EQ(UserMenuData::coinDropType, COIN_DROP_TYPE::DROP_100);
    openBox()->cancelClick();  // CANCEL still enters
    ASSERT_TRUE(runUntil([&] { return eng->scenes().activeSceneName() == "Game"; }));
    EXPECT_TRUE(Global::g_gameScoketManager.isConnected());
    // The menu went away with its scene, so m must not be used from here on.
    EXPECT_EQ(Menu::instance, nullptr);
    Global::reelObjFaps = stand;
    Global::hitAction = hit;
}

// With a fresh cache the reel pictures are fetched as soon as the "Reel" template arrives,
// and the room entry waits for them: the reels show their symbols from the first frame.
TEST_F(Lobby, ReelPicturesAreFetchedWithTheReelTemplate) {
    engine::AssetCatalogue* catalogue = WebManager::catalogue();
    ASSERT_NE(catalogue, nullptr);
    bool listed = false;
    catalogue->fetchManifest([&](bool ok) { listed = ok; });
    ASSERT_TRUE(runUntil([&] { return listed; }));
    const engine::CatalogueAsset* picture = catalogue->find("ReelSprite0");
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(catalogue->isCached(*picture));

    auto reel = engine::GameObject::create("Reel");
    reel->createChild("Pic0").addComponent<engine::Sprite>().image = "ReelSprite0";
    reel->createChild("Packaged").addComponent<engine::Sprite>().image = "Texture/Game/Pin";  // not remote
    PlayTemplates& keep = PlayTemplates::of(*eng);
    keep.setReel(std::move(reel));
    EXPECT_FALSE(keep.reelPicturesReady());
    ASSERT_TRUE(runUntil([&] { return keep.reelPicturesReady(); }));
    EXPECT_TRUE(catalogue->isCached(*picture));
}

// The odds sheet through its lobby tile, in Japanese from the packaged tables: its own title
// and button in that language, the return to player first, then one row per paying run
// (symbol picture, "x count", "= pay") and no row for the table's sentinel or no-win records.
TEST_F(Lobby, OddsSheetShowsThePayingRunsInThePlayersLanguage) {
    const int lang = Global::gLang;
    for (const char* table : {"localize", "ScoreList", "ScoreBoard"}) {
        std::ifstream in(std::string(BRINEWICK_SOURCE_DIR) + "/content/tables/" + table + ".txt", std::ios::binary);
        ASSERT_TRUE(TableReader::loadTable(table, std::string(std::istreambuf_iterator<char>(in), {}))) << table;
    }
    Global::gLang = 2;
    OddsPopup::returnToPlayer = 0.95;
    Menu& m = enterLobby();
    UiDriver ui(*eng);
    ASSERT_TRUE(ui.tap(*m.gameObject().findDeep("OddsBtn")));
    frames(2);
    engine::GameObject* sheet = PopupManager::instance()->getPopup("OddsPopup");
    ASSERT_TRUE(sheet && sheet->activeInHierarchy());
    const auto textOf = [](engine::GameObject* o) { return o ? o->getComponent<engine::Label>()->text : std::string("-"); };
    EXPECT_EQ(textOf(sheet->findDeep("title")), "配当表");
    EXPECT_EQ(textOf(sheet->findDeep("closeBtn")->findChild("label")), "OK");
    engine::GameObject* rows = sheet->findDeep("rows");
    ASSERT_NE(rows, nullptr);
    int paying = 0;
    for (const auto& [key, rec] : Global::gscListData) paying += rec.slLine >= 1 && rec.slScore > 0;
    ASSERT_GT(paying, 0);
    ASSERT_EQ(static_cast<int>(rows->children().size()), paying + 1);
    EXPECT_NE(textOf(rows->children()[0]->findChild("text")).find("95.0%"), std::string::npos);
    for (std::size_t i = 1; i < rows->children().size(); ++i) {
        const auto& r = rows->children()[i];
        EXPECT_NE(r->findChild("symbol"), nullptr) << i;
        const std::string count = r->children().size() > 1 ? textOf(r->children()[1].get()) : "";
        EXPECT_EQ(count.rfind("\u00d7 ", 0), 0u) << count;
        EXPECT_EQ(count.find("-1"), std::string::npos) << count;
    }
    Global::gLang = lang;
    OddsPopup::returnToPlayer = 0;
    TableReader::clearTables();
}

// A balance of 0 would be the strongest reason to ask, yet the big room goes straight to
// connecting. The connection then fails, and the player must be left in a usable lobby.
TEST_F(Lobby, BigRoomEntersWithoutAskingAndAFailedConnectStays) {
    Menu& m = enterLobby();
    engine::GameObject placeholder("Template");
    Global::reelObjFaps = Global::hitAction = &placeholder;
    UserMenuData::CCoin = 0;
    SocketGameClient::connectInfo = {};
    SocketGameClient::connectInfo.insert("127.0.0.1", 1);  // nothing listens there
    m.mainClickGameStart10000();
    EXPECT_EQ(UserMenuData::coinDropType, COIN_DROP_TYPE::DROP_10000);
    ASSERT_TRUE(runUntil([&] { return boxText() == Global::localize("SERVER_DISCONNECT"); }));
    openBox()->ok2Click();
    // The same button quits after the same-user message; after a failed connect it must only close
    // the box.
    EXPECT_FALSE(quitAsked);
    EXPECT_EQ(eng->scenes().activeSceneName(), "Menu");
    // The loading popup was created this time, so it is checked for being hidden rather than for
    // being absent.
    EXPECT_FALSE(PopupManager::instance()->getPopup("LoadingPopup")->activeSelf());
    Global::reelObjFaps = Global::hitAction = nullptr;
}

TEST_F(Lobby, BackKeyClosesPopupsThenAsksToQuit) {
    enterLobby();
    engine::Input::pressBack();
    frames(1);
    EXPECT_EQ(boxText(), Global::localize("APP_QUITMSS"));
    engine::Input::pressBack();  // closes the box itself
    // No frame runs between the press and this check, so the box must close within pressBack
    // itself.
    EXPECT_EQ(openBox(), nullptr);
}

TEST_F(Lobby, LogOutForgetsTheSignInAndReturnsToTheTitle) {
    enterLobby();
    // Puts a remembered sign-in in place by hand, giving the log-out something to erase.
    platform->settings().setString("UserID", "lobbytester");
    platform->settings().setInt("LOGIN", 0);
    platform->credentials().set("UserPWD", "secret");
    auto* setting = PopupManager::instance()->showPopup("SettingPopup")->getComponent<SettingPopup>();
    ASSERT_NE(setting, nullptr);
    setting->clickLogOut();
    // Checked while the question is still open: the stored sign-in is erased by the click, not by
    // the answer.
    EXPECT_FALSE(platform->settings().hasKey("UserID"));
    EXPECT_FALSE(platform->credentials().get("UserPWD"));
    openBox()->cancelClick();  // CANCEL: still in the lobby, sign-in already gone
    frames(2);
    EXPECT_EQ(eng->scenes().activeSceneName(), "Menu");
    setting->clickLogOut();
    openBox()->ok1Click();
    frames(2);
    EXPECT_EQ(eng->scenes().activeSceneName(), "Title");
    EXPECT_TRUE(Global::logout_reloading);
    // The popup manager outlives the lobby scene, so its list of open popups has to be emptied on
    // the way out.
    EXPECT_TRUE(PopupManager::instance()->nowOpenPopup.empty());
    // A global flag, lowered so later tests do not start as if after a log-out.
    Global::logout_reloading = false;
}

TEST_F(Lobby, VolumeAndLanguageApplyLive) {
    Menu& m = enterLobby();
    // The three texts are indexed by gLang: 1 gives "Photo" and 2 gives "写真".
    Global::localizeData.insert("IMAGE_BTN", LocalizeData{{"사진", "Photo", "写真"}});
    Global::gLang = 1;
    m.setLocalaze();
    auto* setting = PopupManager::instance()->showPopup("SettingPopup")->getComponent<SettingPopup>();
    ASSERT_NE(setting, nullptr);

    // Setting the slider fires its change handler, so the sound manager and the stored setting are
    // updated with no confirming step.
    setting->volumeSlider->setValue(0.25f);
    EXPECT_FLOAT_EQ(SoundManager::instance().default_volume, 0.25f);
    EXPECT_FLOAT_EQ(platform->settings().getFloat("VOLUME", -1), 0.25f);

    setting->lngPopupList->setValue(1);  // the language in use: nothing stored
    EXPECT_FALSE(platform->settings().hasKey("LANGUAGE"));
    setting->lngPopupList->setValue(2);
    // One choice has to change the global language, the stored setting, the menu behind the popup
    // and the popup's own label.
    EXPECT_EQ(Global::gLang, 2);
    EXPECT_EQ(platform->settings().getInt("LANGUAGE", -1), 2);
    EXPECT_EQ(m.picBtnLabel->text, "写真");
    EXPECT_EQ(setting->langlistLabel->text, "日本語");
    // The language and its table are global, so both are put back for the tests that follow.
    Global::gLang = 1;
    Global::localizeData = {};
}

// The pseudo-locale test mode names itself in its own pseudo text, not the template's Korean default.
TEST_F(Lobby, SettingsNameThePseudoLocaleInItsOwnText) {
    enterLobby();
    Global::gLang = Global::kPseudoLang;
    auto* setting = PopupManager::instance()->showPopup("SettingPopup")->getComponent<SettingPopup>();
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->langlistLabel->text, Global::pseudoLocalize("English"));
    EXPECT_FALSE(platform->settings().hasKey("LANGUAGE"));
    Global::gLang = 1;
}

// The reality check's interval through taps on the settings' list: 60 minutes until chosen,
// the choice stored at once.
TEST_F(Lobby, RealityCheckIntervalIsChosenInTheSettings) {
    enterLobby();
    UiDriver ui(*eng);
    engine::GameObject* popup = PopupManager::instance()->showPopup("SettingPopup");
    auto* setting = popup->getComponent<SettingPopup>();
    ASSERT_TRUE(setting && setting->realityList && setting->realityLabel);
    frames(1);
    // The settings folder is fresh for each test, so this is the value used when nothing is
    // stored.
    EXPECT_EQ(setting->realityList->captionLabel->text, RealityCheck::choiceText(60));
    ASSERT_TRUE(ui.tap(setting->realityList->gameObject()));
    frames(1);
    // The row is looked up only after the tap has opened the list; Item1 is the 15-minute choice.
    engine::GameObject* row = setting->realityList->gameObject().findDeep("Item1");
    ASSERT_NE(row, nullptr) << "the list did not open";
    ASSERT_TRUE(ui.tap(*row));
    frames(1);
    EXPECT_EQ(platform->settings().getInt(RealityCheck::kSettingKey, -1), 15);
    EXPECT_EQ(RealityCheck::intervalMinutes(), 15);
    EXPECT_EQ(setting->realityList->captionLabel->text, RealityCheck::choiceText(15));
}

// Slider and typed amount drive each other: half of 1000 gives 500, and typing 250 moves the
// slider back to 250 / 1000 = 0.25. The conversion then uses 250, leaving 750.
TEST_F(Lobby, GiftConversionThroughThePopup) {
    Menu& m = enterLobby();
    m.clikGiftToCreate();
    auto* c = PopupManager::instance()->getPopup("ChangeSelectPopup")->getComponent<ChangeSelectPopup>();
    ASSERT_TRUE(c && c->cCoinSlider && c->selectCCoinInput);
    c->cCoinSlider->setValue(0.5f);
    EXPECT_EQ(c->selectCGoinValue, 500);
    c->selectCCoinInput->setText("250");
    c->onInputSubmit();
    EXPECT_FLOAT_EQ(c->cCoinSlider->value(), 0.25f);
    c->changeClick();
    ASSERT_TRUE(runUntil([&] { return boxText() == Global::localize("GIFT_CONVERT"); }));
    EXPECT_EQ(UserMenuData::GCoin, 750);
    // Only growth is checked, so the test does not depend on the conversion rate.
    EXPECT_GT(UserMenuData::CCoin, 299);
    EXPECT_EQ(m.userGiftLabel->text, Global::ConvertDisplayNumber(750));
    EXPECT_FALSE(PopupManager::instance()->getPopup("ChangeSelectPopup")->activeSelf());
}

TEST_F(Lobby, PictureFrameTemplateIsWired) {
    enterLobby();
    Menu::instance->mainClickUserImage();
    auto* u = PopupManager::instance()->getPopup("UploadPicPopup")->getComponent<UploadPicPopup>();
    ASSERT_TRUE(u && u->frameDrag && u->userImg && u->copyImg);
    for (auto* marker : u->cropPostionObj) EXPECT_NE(marker, nullptr);
    EXPECT_FALSE(u->openPicture((tmp / "missing.png").string()));  // unreadable: nothing changes
    EXPECT_TRUE(u->choiceObj->activeSelf());
    engine::Image img;
    img.width = img.height = 64;
    img.rgba.assign(64 * 64 * 4, 128);
    u->InitCrop(img);
    EXPECT_EQ(u->selectTexture.width, 500);
    // Frame of 300 centred: handles 155 out, so the top-left marker sits at (95, -95).
    engine::Vec3 tl = u->cropPostionObj[0]->transform().localPosition();
    EXPECT_FLOAT_EQ(tl.x, 95);
    EXPECT_FLOAT_EQ(tl.y, -95);

    // A tall (9:16) picture keeps its shape: centred on the crop area with bands beside it.
    engine::Image tall;
    tall.width = 90;
    tall.height = 160;
    tall.rgba.assign(90 * 160 * 4, 0);
    for (std::size_t i = 0; i < tall.rgba.size(); i += 4) tall.rgba[i] = 250;  // red
    u->InitCrop(tall);
    const auto px = [&](int x, int y) { return &u->selectTexture.rgba[(static_cast<std::size_t>(y) * 500 + x) * 4]; };
    EXPECT_EQ(px(250, 250)[0], 250);  // the picture in the middle
    EXPECT_EQ(px(250, 2)[0], 250);    // ...from top to bottom
    EXPECT_NE(px(20, 250)[0], 250);   // a band at the side, not a stretched picture
    EXPECT_NE(px(480, 250)[0], 250);

    // A path typed after an unreadable one is the one read.
    const auto bytes = tall.encodeJpeg(90);
    const auto good = tmp / "tall.jpg";
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    u->clickClose();
    Menu::instance->mainClickUserImage();
    u->GetImageFromGallery();
    u->pathInput->setText((tmp / "missing.png").string());
    u->submitPath();
    frames(2);
    EXPECT_FALSE(u->selectObj->activeSelf());
    u->pathInput->setText(good.string());
    u->submitPath();
    frames(2);
    EXPECT_TRUE(u->selectObj->activeSelf()) << "the typed path was not the one read";
}

}  // namespace

// The leaderboard sub-menu through taps on the lobby template: each of its buttons takes the
// press (the panel behind them only blocks what lies under it), and a tap outside it or the
// back key closes it.
TEST_F(Lobby, LeaderboardSubMenuTakesTapsAndCloses) {
    Menu& m = enterLobby();
    UiDriver ui(*eng);
    engine::GameObject* sub = m.leaderboardSubMenuObj;
    ASSERT_NE(sub, nullptr);
    // Its captions come from the language table, not the template's fixed words.
    for (auto [button, key] : {std::pair{"CCoinBoard", "LEADER_CCOIN_TOP"}, std::pair{"GCoinBoard", "LEADER_GCOIN_TOP"},
                               std::pair{"RankList", "RANK"}}) {
        auto* caption = sub->findChild(button)->findChild("label")->getComponent<engine::Label>();
        EXPECT_EQ(caption->text, Global::localize(key)) << button;
    }
    auto openSub = [&] {
        ASSERT_TRUE(ui.tap(*m.gameObject().findDeep("RankBtn")));
        frames(1);
        ASSERT_TRUE(sub->activeSelf());
    };
    for (const char* button : {"CCoinBoard", "GCoinBoard"}) {
        openSub();
        ASSERT_TRUE(ui.tap(*sub->findChild(button))) << button;
        frames(1);
        EXPECT_FALSE(sub->activeSelf()) << button;
        // Not signed in to the games service: the sign-in question.
        EXPECT_EQ(boxText(), Global::localize("NEED_GOOGLE_LOGIN")) << button;
        openBox()->cancelClick();
        frames(1);
    }
    openSub();
    ASSERT_TRUE(ui.tap(*sub->findChild("RankList")));
    frames(1);
    EXPECT_FALSE(sub->activeSelf());
    PopupManager::instance()->hideAllPopup();
    frames(1);

    openSub();
    engine::Input::tap(360, 1200);  // far below the panel
    frames(1);
    EXPECT_FALSE(sub->activeSelf());
    EXPECT_EQ(openBox(), nullptr);  // the tap did not reach the room tile under it
    openSub();
    engine::Input::pressBack();
    frames(1);
    EXPECT_FALSE(sub->activeSelf());
    EXPECT_EQ(openBox(), nullptr);  // closing the sub-menu is all the back key did
}
