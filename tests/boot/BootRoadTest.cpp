/*
 * Drives a whole client from launch to the lobby, or to the point where the boot must stop, and
 * checks what the player sees and what is stored. A test builds a BootClient, seeds the server and
 * the stored login if it needs them, calls launch(), then alternates runUntil() with taps and
 * typing. Seeding has to come before launch(), because the boot reads the stored login on its way.
 * Results are read from static state such as Global, UserMenuData and WebManager. Waits are
 * asserted because the lines after them dereference the popup that was waited for.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "boot/BootFixture.h"
#include "boot/GooglePlayManager.h"
#include "rewards/purchase/IAPManager.h"
#include "boot/StoredLogin.h"
#include "boot/Title.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/assets/AssetCatalogue.h"
#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/CredentialStore.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "lobby/PopupManager.h"
#include "net/SocketGameClient.h"
#include "services/GamesLeaderboard.h"
#include "web/WebManager.h"

#include <fstream>
#include <sstream>

using boot_test::BootClient;
using boot_test::ClientOptions;

namespace {

// An account with a nickname, so a sign-in goes straight to the lobby.
std::int64_t seedAccount(BootClient& c, const std::string& account) {
    // Both requests go straight to the server harness and not through the client, so this works
    // before launch(). The tests count on the password being "pass-" plus the account name, and on
    // the account name being the nickname.
    auto [id, key] = c.server().signUp(account);
    auto nick = c.server().post("SetUserNick.php", {{"uniqid", std::to_string(id)}, {"loginkey", key}, {"nickname", account}});
    EXPECT_TRUE(nick && (*nick)["code"] == "S0");
    return id;
}

// Leaves the two halves where a sign-in with the form leaves them: the id in the plain settings,
// the password in the credential store. Call it before launch().
void storeLogin(BootClient& c, const std::string& id, const std::string& pwd) {
    c.platform().settings().setString("UserID", id);
    c.platform().credentials().set("UserPWD", pwd);
}

// Serves in two ways: as a condition to wait for a reply, and directly after a tap or call to show
// that nothing was sent.
bool httpIdle() { return WebManager::http()->pendingCount() == 0; }

// Reads the file as it is on disk, past the settings object; a file that cannot be opened gives an
// empty string.
std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Needs the login form on screen, and empty fields, since typing adds to what they hold; a second
// attempt clears both first. It returns after the tap without waiting for the server, so the
// caller waits for the outcome.
void signInWithForm(BootClient& c, const std::string& id, const std::string& pwd) {
    c.type("LoginPopup", "box/IdInput", id);
    c.type("LoginPopup", "box/PwdInput", pwd);
    c.tap("LoginPopup", "box/loginBtn");
}

}  // namespace

// No login is stored, so the boot halts at the form; one client then goes through join, sign-in
// and nickname in the order a new player meets them.
TEST(BootRoad, FirstLaunchRegistersSignsInAsksForANicknameAndOpensTheLobby) {
    BootClient c({.language = "ja"});
    c.launch();
    EXPECT_EQ(Global::gLang, 2);  // chosen from the system language and stored
    // The default of -1 is no language index, so a key that was never written fails the check
    // instead of passing for a language.
    EXPECT_EQ(c.platform().settings().getInt("LANGUAGE", -1), 2);

    ASSERT_TRUE(c.runUntil([&] { return c.shown("LoginPopup"); }));
    // Server info: every host, the addresses from the first entry only.
    EXPECT_EQ(SocketGameClient::connectInfo.size(), 3u);
    EXPECT_EQ(WebManager::APIURL, c.server().srv().webUrl());
    EXPECT_TRUE(Global::openGiveway);
    EXPECT_EQ(Global::gFreeCoin, 3000);
    ASSERT_NE(IAPManager::instance, nullptr);
    // The fixture hands over the store key by default (storeKey), and without it the store would
    // not be set up.
    EXPECT_TRUE(IAPManager::instance->storeStarted());
    EXPECT_EQ(IAPManager::instance->m_List_Product.size(), Global::gInAppData.size());
    auto* title = c.shown("LoginPopup")->find("box/TitleLabel")->getComponent<engine::Label>();
    EXPECT_EQ(title->text, Global::localize("LOGIN_TITLE"));
    // The literal is needed besides the check above: localize() returns the key itself when a text
    // is missing, and then both sides there would agree on "LOGIN_TITLE".
    EXPECT_EQ(title->text, "ログイン");

    c.tap("LoginPopup", "box/joinBtn");
    // Asserted without a wait, as opening the join form needs no reply from the server.
    ASSERT_TRUE(c.shown("JoinPopup"));
    c.type("JoinPopup", "box/IDInput", "diver");
    c.type("JoinPopup", "box/Pwd1Input", "secret1");
    c.type("JoinPopup", "box/Pwd2Input", "secret1");
    c.type("JoinPopup", "box/EmailInput", "diver@example.com");
    c.tap("JoinPopup", "box/joinBtn");
    // Joining does not sign the player in: it ends with the join form gone and the login form
    // back, its id field still empty.
    ASSERT_TRUE(c.runUntil([&] { return c.shown("LoginPopup") && !c.shown("JoinPopup"); }));
    EXPECT_EQ(c.shown("LoginPopup")->find("box/IdInput")->getComponent<engine::InputField>()->text(), "");

    signInWithForm(c, "diver", "secret1");
    ASSERT_TRUE(c.runUntil([&] { return c.shown("NickNamePopup"); }));
    EXPECT_FALSE(c.shown("LoginPopup"));
    // The stored sign-in: the password only in the protected store.
    EXPECT_EQ(c.platform().settings().getInt("LOGIN", -1), 0);
    EXPECT_EQ(c.platform().settings().getString("UserID"), "diver");
    EXPECT_FALSE(c.platform().settings().hasKey("UserPWD"));
    // hasKey() only rules out one key name; searching the written file rules out the password
    // under whatever key.
    EXPECT_EQ(fileText(c.platform().settings().file()).find("secret1"), std::string::npos);
    EXPECT_EQ(c.platform().credentials().get("UserPWD"), "secret1");
    EXPECT_FALSE(Global::gLoginKey.empty());
    // The balance is already there while the nickname is being asked for, so the user info was
    // taken in before that popup.
    EXPECT_EQ(UserMenuData::CCoin, 10000);

    // Three spaces are refused here; a leading space is kept.
    c.type("NickNamePopup", "box/nameInput", "   ");
    c.tap("NickNamePopup", "box/okBtn");
    // Checked right after the tap with no wait between, so an idle channel means the form itself
    // refused the name.
    EXPECT_TRUE(httpIdle());
    EXPECT_EQ(c.shown("NickNamePopup")->find("box/nameInput/hint")->getComponent<engine::Label>()->text,
              Global::localize("NEED_INPUT"));
    // Typing continues after the three spaces, so without this reset the name would arrive with
    // four leading spaces instead of one.
    c.shown("NickNamePopup")->find("box/nameInput")->getComponent<engine::InputField>()->setText("");
    c.type("NickNamePopup", "box/nameInput", " Kim");
    c.tap("NickNamePopup", "box/okBtn");
    ASSERT_TRUE(c.runUntil([&] { return c.inMenu(); }));
    EXPECT_EQ(UserMenuData::nickName, " Kim");
    EXPECT_FALSE(c.shown("NickNamePopup"));
}

// Each pass has its own client, folders and server, so "keeper" can be signed up twice without a
// clash.
TEST(BootRoad, StoredPasswordSignsInAndAnOutdatedOneShowsTheForm) {
    for (bool current : {true, false}) {
        SCOPED_TRACE(current ? "current password" : "outdated password");
        BootClient c;
        const std::int64_t id = seedAccount(c, "keeper");
        storeLogin(c, "keeper", current ? "pass-keeper" : "changed-since");
        const auto realStart = std::chrono::steady_clock::now();
        c.launch();
        if (current) {
            bool formSeen = false;
            ASSERT_TRUE(c.runUntil([&] {
                // Looked at on every poll, because a form that appeared briefly and went away
                // would be missed by a check at the end.
                formSeen = formSeen || c.shown("LoginPopup");
                return c.inMenu();
            }));
            EXPECT_FALSE(formSeen);
            EXPECT_EQ(UserMenuData::uniqId, id);
            EXPECT_EQ(UserMenuData::nickName, "keeper");
            // Logo 2.5 s, title 0.5 + 1.5 s, sign-in 3 s and user info 2 s are fixed waits.
            const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
            // The 9.5 s are 2.5 + 0.5 + 1.5 + 3 + 2 from the waits listed above. The figures are
            // printed for the reader; no check rests on them.
            std::printf("launch to lobby: %.2f s simulated (%.2f s beyond the 9.5 s of fixed waits), %.3f s real\n",
                        c.now(), c.now() - 9.5, real);
            continue;
        }
        // A refused stored password does not end the boot; it falls back to the form.
        ASSERT_TRUE(c.runUntil([&] { return c.shown("LoginPopup"); }));
        EXPECT_FALSE(c.inMenu());
        // Signing in with the form continues the boot at the user info.
        signInWithForm(c, "keeper", "pass-keeper");
        ASSERT_TRUE(c.runUntil([&] { return c.inMenu(); }));
        // The successful form sign-in has replaced "changed-since" in the credential store.
        EXPECT_EQ(c.platform().credentials().get("UserPWD"), "pass-keeper");
    }
}

TEST(BootRoad, GamesServiceSignInAchievementsAndLeaderboards) {
    BootClient c;
    // LOGIN 1 makes the boot use the games service; a sign-in with the form stores 0.
    c.platform().settings().setInt("LOGIN", 1);
    c.launch();
    ASSERT_TRUE(c.runUntil([&] { return c.shown("GamesSignInSheet"); }));
    c.type("GamesSignInSheet", "box/nameInput", "Marlin");
    c.tap("GamesSignInSheet", "box/okBtn");
    ASSERT_TRUE(c.runUntil([&] { return c.shown("NickNamePopup"); }));  // a new player has no nickname
    GooglePlayManager* gpm = GooglePlayManager::instance();
    ASSERT_NE(gpm, nullptr);
    EXPECT_EQ(gpm->loginName, "Marlin");
    EXPECT_FALSE(gpm->loginID.empty());
    EXPECT_GE(UserMenuData::uniqId, 4);
    // The achievement list gets a wait of its own, as the nickname popup does not show that it has
    // arrived.
    ASSERT_TRUE(c.runUntil([] { return Global::gAchievList.size() == 18; }));
    EXPECT_EQ(Global::gAchievList["ACHIEV_DAILY_CHECK"].title, "Daily Visit");

    gpm->OnAddAchievement(static_cast<int>(GooglePlayManager::ACHIEV::ACHIEV_DAILY_CHECK), 100);
    ASSERT_TRUE(c.runUntil(httpIdle));
    // An accepted achievement is silent, so an empty message box after the reply is the sign of
    // success.
    EXPECT_EQ(c.messageBoxText(), "");
    gpm->OnAddAchievement(42, 100);  // no such achievement: the service refuses it
    ASSERT_TRUE(c.runUntil([&] { return c.messageBoxText() == "Error !"; }));
    // Closes the error box before the leaderboard is opened and tapped.
    PopupManager::instance()->hidePopup("MessageBox");

    gpm->OnAddLeaderBoard(4321, true);
    // The score has to reach the service before the board is opened, or the list could be fetched
    // without it.
    ASSERT_TRUE(c.runUntil(httpIdle));
    gpm->OnShowLeaderBoard(1, 0);
    EXPECT_EQ(gpm->shownBoard(), "ccoin");
    auto* screen = c.shown("GamesLeaderboard")->getComponent<GamesLeaderboard>();
    // Rank, player name and score with grouped thousands. The score went to the ccoin board alone,
    // as the gcoin tab below stays empty.
    ASSERT_TRUE(c.runUntil([&] { return screen->listLabel->text == "1. Marlin  4,321"; }));
    c.tap("GamesLeaderboard", "box/gcoinTab");
    EXPECT_EQ(gpm->shownBoard(), "gcoin");
    // With the reply in, "-" stands for an empty board and not for a list still loading.
    ASSERT_TRUE(c.runUntil(httpIdle));
    EXPECT_EQ(screen->listLabel->text, "-");
}

TEST(BootRoad, GamesServiceFallsBackToTheFormAfterSixtySeconds) {
    BootClient c;
    c.platform().settings().setInt("LOGIN", 1);
    c.launch();
    ASSERT_TRUE(c.runUntil([&] { return c.shown("GamesSignInSheet"); }));
    // False is the wanted result here: 59 simulated seconds pass without the form. The next wait
    // allows 2 more, so the fallback must fall between 59 and 61 s after the sheet was seen.
    EXPECT_FALSE(c.runUntil([&] { return c.shown("LoginPopup") != nullptr; }, 59));
    ASSERT_TRUE(c.runUntil([&] { return c.shown("LoginPopup") != nullptr; }, 2));
    EXPECT_FALSE(c.shown("GamesSignInSheet"));
    // Not signed in: achievements and boards are ignored, nothing is sent.
    GooglePlayManager::instance()->OnAddAchievement(6, 100);
    GooglePlayManager::instance()->OnAddLeaderBoard(10, true);
    EXPECT_TRUE(httpIdle());
}

TEST(BootRoad, MaintenanceAndOldVersionEndTheBoot) {
    // One reason to stop per case: the first keeps the minimum version at 7.0, which the client
    // meets, and the second asks for 9.0 with maintenance off. The key names the text the box must
    // show.
    struct Case {
        bool maintenance;
        const char* minVersion;
        const char* key;
    } cases[] = {{true, "7.0", "SERVER_MAINTENANCE"}, {false, "9.0", "VER_DIFFERENT"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        BootClient c({.maintenance = k.maintenance, .minVersion = k.minVersion});
        c.launch();
        ASSERT_TRUE(c.runUntil([&] { return !c.messageBoxText().empty(); }));
        EXPECT_EQ(c.messageBoxText(), Global::localize(k.key));
        EXPECT_TRUE(WebManager::APIURL.empty());  // the other keys are not read
        c.tap("MessageBox", "box/ok2Btn");
        EXPECT_EQ(c.quits, 1);
        // Ten seconds exceed the 7.5 s of fixed waits that lie before the end of sign-in, so a
        // boot that carried on would have reached the form by now.
        c.runSeconds(10);
        EXPECT_FALSE(c.shown("LoginPopup"));
    }
}

// Tests both sides of the limit: 2047999 bytes are fetched without a question, 2048000 bring up
// the box.
TEST(BootRoad, DownloadQuestionOnlyAboveTheLimit) {
    {
        // The block ends this client before the second one starts, since both would use the same
        // static state.
        BootClient c({.extraDownloadBytes = 2047999});
        c.launch();
        bool asked = false;
        ASSERT_TRUE(c.runUntil([&] {
            asked = asked || !c.messageBoxText().empty();
            return c.shown("LoginPopup") != nullptr;
        }));
        EXPECT_FALSE(asked);
    }
    BootClient c({.extraDownloadBytes = 2048000});
    c.launch();
    ASSERT_TRUE(c.runUntil([&] { return !c.messageBoxText().empty(); }));
    EXPECT_EQ(c.messageBoxText(), Global::formatText(Global::localize("DOWNLOAD_PATCH_QUEST"), {2}));
    // ok1Btn accepts the question; the plain notices in these tests are closed with ok2Btn.
    c.tap("MessageBox", "box/ok1Btn");
    ASSERT_TRUE(c.runUntil([&] { return c.shown("LoginPopup") != nullptr; }));
    ASSERT_NE(Title::instance, nullptr);
    EXPECT_FLOAT_EQ(Title::instance->downloadBar->value(), 1.0f);
    EXPECT_EQ(Title::instance->loadingLabel->text, "100%");
    const engine::CatalogueAsset* piece = WebManager::catalogue()->find("Padding");
    ASSERT_NE(piece, nullptr);
    // A full bar only shows what was displayed; the cache lookup shows that the piece itself was
    // kept.
    EXPECT_TRUE(WebManager::catalogue()->isCached(*piece));
}

TEST(BootRoad, LogoutSkipsToTheFormWithoutAskingForServerInfo) {
    BootClient c;
    seedAccount(c, "leaver");
    storeLogin(c, "leaver", "pass-leaver");
    c.launch();
    ASSERT_TRUE(c.runUntil([&] { return c.inMenu(); }));

    // What the settings' log-out does; a server-info request would now fail with a box.
    StoredLogin::clear();
    // Set before loadScene(), so that the title scene finds the flag and the dead address when it
    // starts.
    Global::logout_reloading = true;
    WebManager::WEB_API_GET_SERVERINFO = "http://127.0.0.1:9/Brinewick/GetServerInfo.php";
    c.eng().scenes().loadScene("Title");
    c.frame();
    // Taken after one frame, so the time counts from the scene change on.
    const double start = c.now();
    ASSERT_TRUE(c.runUntil([&] { return c.shown("LoginPopup") != nullptr; }));
    // Only the 3 s sign-in wait is left; the 2.5 s logo and the title's 0.5 + 1.5 s are not
    // repeated. The tolerance of 0.1 s is six frames.
    EXPECT_NEAR(c.now() - start, 3.0, 0.1);
    EXPECT_EQ(c.messageBoxText(), "");
    // Also shows that the web address from the first boot still serves, as no server info was
    // fetched again.
    signInWithForm(c, "leaver", "pass-leaver");
    ASSERT_TRUE(c.runUntil([&] { return c.inMenu(); }));
}

TEST(BootRoad, FormsRefuseLocallyAndHandleTheServersCodes) {
    BootClient c;
    const std::int64_t id = seedAccount(c, "ruler");
    c.launch();
    ASSERT_TRUE(c.runUntil([&] { return c.shown("LoginPopup") != nullptr; }));

    // Local refusals: a box, nothing sent, the form stays.
    signInWithForm(c, "ab", "abc");
    EXPECT_EQ(c.messageBoxText(), Global::localize("LOGIN_LOW_TEXT"));
    EXPECT_TRUE(httpIdle());
    c.tap("MessageBox", "box/ok2Btn");
    // The server's refusal of a wrong password.
    c.shown("LoginPopup")->find("box/IdInput")->getComponent<engine::InputField>()->setText("");
    c.shown("LoginPopup")->find("box/PwdInput")->getComponent<engine::InputField>()->setText("");
    signInWithForm(c, "ruler", "wrong-one");
    ASSERT_TRUE(c.runUntil([&] { return !c.messageBoxText().empty(); }));
    EXPECT_EQ(c.messageBoxText(), Global::localize("LOGIN_DIFFIRENT_LOGIN"));
    EXPECT_TRUE(c.shown("LoginPopup"));
    c.tap("MessageBox", "box/ok2Btn");

    // Password reset: unknown account refused, a known one mailed and back to the form.
    c.tap("LoginPopup", "box/findBtn");
    ASSERT_TRUE(c.shown("FindPwdPopup"));
    c.type("FindPwdPopup", "box/IdInput", "ruler");
    c.type("FindPwdPopup", "box/EmailInput", "other@example.com");
    c.tap("FindPwdPopup", "box/findBtn");
    // Waits for the loading popup to go as well, so that the box can be tapped next.
    ASSERT_TRUE(c.runUntil([&] { return !c.messageBoxText().empty() && !c.shown("LoadingPopup"); }));
    EXPECT_EQ(c.messageBoxText(), Global::localize("NOT_FIND_ACCOUNT"));
    c.tap("MessageBox", "box/ok2Btn");
    c.shown("FindPwdPopup")->find("box/EmailInput")->getComponent<engine::InputField>()->setText("ruler@example.com");
    c.tap("FindPwdPopup", "box/findBtn");
    ASSERT_TRUE(c.runUntil([&] { return c.shown("LoginPopup") && !c.shown("LoadingPopup"); }));
    EXPECT_FALSE(c.shown("FindPwdPopup"));
    ASSERT_TRUE(c.shown("AlramNotice"));  // "SEND_TEMP_PASSWORD_EMAIL"; the band takes taps until it fades
    ASSERT_TRUE(c.runUntil([&] { return !c.shown("AlramNotice"); }, 10));
    EXPECT_EQ(c.messageBoxText(), "");

    // Password change (the settings open it once signed in).
    signInWithForm(c, "ruler", "pass-ruler");
    ASSERT_TRUE(c.runUntil([&] { return c.inMenu(); }));
    EXPECT_EQ(UserMenuData::uniqId, id);
    PopupManager::instance()->showPopup("ChangePasswordPopup");
    c.frame();
    c.type("ChangePasswordPopup", "box/OldPwdInput", "pass-ruler");
    c.type("ChangePasswordPopup", "box/NewPwd1Input", "pass-ruler");
    c.type("ChangePasswordPopup", "box/NewPwd2Input", "pass-ruler");
    c.tap("ChangePasswordPopup", "box/changeBtn");
    // Old and new password are equal, which the form can tell by itself, hence no wait and an idle
    // channel.
    EXPECT_EQ(c.messageBoxText(), Global::localize("SAME_OLD_PASS"));
    EXPECT_TRUE(httpIdle());
    c.tap("MessageBox", "box/ok2Btn");
    for (const char* f : {"box/OldPwdInput", "box/NewPwd1Input", "box/NewPwd2Input"})
        c.shown("ChangePasswordPopup")->find(f)->getComponent<engine::InputField>()->setText("");
    c.type("ChangePasswordPopup", "box/OldPwdInput", "pass-ruler");
    c.type("ChangePasswordPopup", "box/NewPwd1Input", "fresh-one");
    c.type("ChangePasswordPopup", "box/NewPwd2Input", "fresh-one");
    c.tap("ChangePasswordPopup", "box/changeBtn");
    ASSERT_TRUE(c.runUntil([&] { return !c.shown("ChangePasswordPopup") && !c.shown("LoadingPopup"); }));
    EXPECT_EQ(c.platform().credentials().get("UserPWD"), "pass-ruler");  // the stored one is left as it was
    // The client shows only that the popup closed, so a direct login with the new password proves
    // that the server took it.
    auto login = c.server().post("Login.php", {{"id", "ruler"}, {"pwd", "fresh-one"}});
    ASSERT_TRUE(login);
    EXPECT_EQ((*login)["code"], "S0");
}
