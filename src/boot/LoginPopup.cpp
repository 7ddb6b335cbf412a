/*
 * Answers the sign-in form's buttons and carries either sign-in route through to the handlers
 * waiting on `onCallBack`. Both routes finish in one order: account id and grant are stored, the
 * form is hidden, the login is saved for later starts, and signedIn() raises the event last, so
 * its handlers find all of that in place. The ID route reports a refused answer to the player,
 * while the games route just leaves the form open.
 */
#include "boot/LoginPopup.h"

#include <nlohmann/json.hpp>

#include "boot/AccountRules.h"
#include "boot/AnswerValues.h"
#include "boot/BootPopups.h"
#include "boot/FormText.h"
#include "boot/GooglePlayManager.h"
#include "boot/StoredLogin.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "lobby/PopupManager.h"
#include "web/WebManager.h"

void LoginPopup::awake() {
    registerHandler("clickLogin", [this] { clickLogin(); });
    registerHandler("clickLoginGoogle", [this] { clickLoginGoogle(); });
    registerHandler("clickJoin", [this] { clickJoin(); });
    registerHandler("clickFindPassWord", [this] { clickFindPassWord(); });
}

void LoginPopup::onEnable() {
    FormText::caption(TitleLabel, "LOGIN_TITLE");
    FormText::caption(IDLabel, "LOGIN_ID");
    FormText::caption(PwdLabel, "LOGIN_PWD");
    FormText::caption(LoginLabel, "LOGIN_BTN");
    FormText::caption(JoinLabel, "LOGIN_JOIN_BTN");
    FormText::caption(FindPwdLabel, "FIND_PASSWORD");
    if (engine::GameObject* games = gameObject().findDeep("googleBtn"))
        if (engine::GameObject* label = games->findChild("label")) FormText::caption(label->getComponent<engine::Label>(), "LOGIN_GAMES_BTN");
    // Runs on each enable, so text typed before the form was last hidden does not come back.
    FormText::clear({IdInput, PwdInput});
}

void LoginPopup::signedIn() {
    onCallBack.invoke();
    onCallBack.clear();
}

void LoginPopup::clickLogin() {
    PopupManager::playButtonSound();
    const std::string id = FormText::text(IdInput), pwd = FormText::text(PwdInput);
    // checkLogin gives the key of the refusal text, or an empty string when the input may be sent.
    if (std::string refused = AccountRules::checkLogin(id, pwd); !refused.empty()) return BootPopups::refusal(refused);
    // The handler holds its own copies of `id` and `pwd`, because the locals are gone by the time
    // the answer arrives.
    startRoutine(WebManager::call(
        WebManager::WEB_API_LOGIN_IN, {{"id", id}, {"pwd", pwd}},
        [this, id, pwd](const std::string& code, const nlohmann::json& answer) {
            if (code != "S0") return BootPopups::refusal("LOGIN_DIFFIRENT_LOGIN");
            auto uid = AnswerValues::int64Of(answer, "uniqid");
            if (!uid) return BootPopups::refusal("LOGIN_DIFFIRENT_LOGIN");
            UserMenuData::uniqId = *uid;
            grant = AnswerValues::textOf(answer, "grant");
            BootPopups::hide("LoginPopup");
            StoredLogin::saveIdLogin(id, pwd);
            signedIn();
        },
        WebManager::IGNORE_SAME_USER));
}

void LoginPopup::clickLoginGoogle() {
    PopupManager::playButtonSound();
    startRoutine("loginGoogle", loginGoogle());
}

engine::Routine LoginPopup::loginGoogle() {
    GooglePlayManager* gpm = GooglePlayManager::instance();
    if (!gpm) co_return;
    if (!gpm->isSignedIn()) gpm->OnLogin();
    // A fixed end time, not a countdown: started at 12.0, the wait gives up at 72.0.
    const double until = engine().time().time() + kGamesSignInWait;
    co_await engine::WaitUntil([this, until] {
        // The manager is looked up again on each check and after the wait, since it may be
        // destroyed meanwhile and `gpm` would dangle.
        GooglePlayManager* m = GooglePlayManager::instance();
        return (m && m->isSignedIn()) || engine().time().time() >= until;
    });
    gpm = GooglePlayManager::instance();
    if (!gpm || !gpm->isSignedIn()) co_return;
    BootPopups::showLoading();
    nlohmann::json request{{"id", gpm->loginID}, {"name", gpm->loginName}, {"token", gpm->loginToken}};
    co_await WebManager::call(
        WebManager::WEB_API_BUY_GOOGLE_LOGIN, std::move(request),
        [this](const std::string& code, const nlohmann::json& answer) {
            // `uid` stays empty both for a code other than "S0" and for an "S0" answer without a
            // usable "uniqid", so one test covers both.
            auto uid = code == "S0" ? AnswerValues::int64Of(answer, "uniqid") : std::nullopt;
            if (uid) {
                UserMenuData::uniqId = *uid;
                grant = AnswerValues::textOf(answer, "grant");
                BootPopups::hide("LoginPopup");
                StoredLogin::saveGamesLogin();
                signedIn();
            }
            // Done inside the handler rather than after the co_await: hiding the form ends this
            // routine, so lines after the call might not run.
            BootPopups::hideLoading();
        },
        WebManager::IGNORE_SAME_USER);
}

void LoginPopup::clickJoin() {
    PopupManager::playButtonSound();
    BootPopups::hide("LoginPopup");
    BootPopups::show("JoinPopup");
}

void LoginPopup::clickFindPassWord() {
    PopupManager::playButtonSound();
    BootPopups::hide("LoginPopup");
    BootPopups::show("FindPwdPopup");
}

void LoginPopup::remap(const engine::CloneMap& map) {
    // The list holds addresses of the members, so fix() changes the clone's own pointers and not
    // copies of them.
    for (engine::Label** l : {&TitleLabel, &IDLabel, &PwdLabel, &LoginLabel, &JoinLabel, &FindPwdLabel}) map.fix(*l);
    map.fix(IdInput);
    map.fix(PwdInput);
    map.fix(googleBtn);
}
