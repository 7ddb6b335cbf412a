/*
 * Checks the boot forms' input rules, the language and download-size choices, and the building of
 * the boot templates. Each form check returns a message code, or an empty string when the input
 * passes, so pairs of result and expected code cover them. The template test alone reads the
 * content folder; the rest just call functions with fixed values.
 */
#include <gtest/gtest.h>

#include "boot/AccountRules.h"
#include "boot/Company.h"
#include "boot/Title.h"

// The forms' local rules, first broken rule wins.
TEST(AccountRules, FirstBrokenRuleInFormOrder) {
    using namespace AccountRules;
    // The cases pin both sides of the length limit: two characters are refused and three pass.
    // Inputs that break two rules at once pin the order, so moving a check inside a form's
    // function can fail here.
    struct Case {
        std::string got, want;
    } cases[] = {
        {checkLogin("", "abc"), "NEED_INPUT"},
        {checkLogin("ab", "abc"), "LOGIN_LOW_TEXT"},
        {checkLogin("abc", "abc"), ""},
        {checkLogin("한글아", "abc"), ""},  // characters, not bytes
        {checkJoin("abc", "abc", "abd", "bad-mail"), "LOGIN_DIFFIRENT_MATCH_PASSWORD"},  // before the e-mail
        {checkJoin("abc", "ab", "ab", "a@b.com"), "LOGIN_LOW_TEXT"},
        {checkJoin("abc", "abc", "abc", ""), "NEED_INPUT"},
        {checkJoin("abc", "abc", "abc", "bad-mail"), "WRONG_EMAIL"},
        {checkJoin("abc", "abc", "abc", "a@b.com"), ""},
        {checkFindPassword("ab", "bad"), "LOGIN_LOW_TEXT"},
        {checkFindPassword("abc", "bad"), "WRONG_EMAIL"},
        {checkFindPassword("abc", "a@b.com"), ""},
        {checkChangePassword("old1", "same", "diff"), "LOGIN_DIFFIRENT_MATCH_PASSWORD"},
        {checkChangePassword("old1", "old1", "old1"), "SAME_OLD_PASS"},
        {checkChangePassword("old1", "ne", "ne"), "LOGIN_LOW_TEXT"},
        {checkChangePassword("old1", "new1", "new1"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    // A name of spaces alone counts as empty, but a leading space before other text is accepted.
    EXPECT_FALSE(nicknameUsable("   "));
    EXPECT_FALSE(nicknameUsable(""));
    EXPECT_TRUE(nicknameUsable(" Kim"));
}

TEST(BootRules, LanguageAndDownloadQuestion) {
    EXPECT_EQ(Company::languageFor("ko"), 0);
    EXPECT_EQ(Company::languageFor("ja"), 2);
    // Codes without a language of their own, the empty one included, fall back to 1.
    EXPECT_EQ(Company::languageFor("fr"), 1);
    EXPECT_EQ(Company::languageFor(""), 1);
    // The expected sizes fit whole units of 1024000 bytes, rounded down: 5000000 / 1024000 is
    // 4.88, which gives 4. One byte short of two units, no question is asked.
    EXPECT_EQ(Title::patchQuestionSize(2047999), std::nullopt);
    EXPECT_EQ(Title::patchQuestionSize(2048000), 2u);
    EXPECT_EQ(Title::patchQuestionSize(5000000), 4u);
}

#include "boot/BootScenes.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateLoader.h"
#include "engine/ui/UiComponents.h"
#include "lobby/PopupComponents.h"

// Every boot template builds with all its components and references resolved.
TEST(BootTemplates, BuildWithoutErrors) {
    // The component types are registered before any load, so that the loader can resolve the ones
    // the templates use.
    engine::registerUiComponents();
    registerPopupComponents();
    registerBootComponents();
    engine::Resources res(std::string(BRINEWICK_SOURCE_DIR) + "/content/resources");
    for (const char* path : {"Scene/Company", "Scene/Title", "Popup/LoginPopup", "Popup/JoinPopup", "Popup/FindPwdPopup",
                             "Popup/ChangePasswordPopup", "Popup/NickNamePopup", "Popup/GamesSignInSheet",
                             "Popup/GamesLeaderboard"}) {
        engine::TemplateBuild t = engine::TemplateLoader::load(res, path);
        EXPECT_TRUE(t.root) << path;
        EXPECT_TRUE(t.errors.empty()) << path << ": " << (t.errors.empty() ? "" : t.errors.front());
    }
}
