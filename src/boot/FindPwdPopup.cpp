/*
 * Runs the form that requests a temporary password by ID and email. It is one half of a swap with
 * the login popup: both a successful request and the close button hide this form and bring the
 * login form back, while a refusal leaves it open.
 */
#include "boot/FindPwdPopup.h"

#include <nlohmann/json.hpp>

#include "boot/AccountRules.h"
#include "boot/BootPopups.h"
#include "boot/FormText.h"
#include "core/Global.h"
#include "engine/scene/CloneMap.h"
#include "engine/time/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "lobby/PopupManager.h"
#include "web/WebManager.h"

void FindPwdPopup::awake() {
    registerHandler("clickForgotPass", [this] { clickForgotPass(); });
    registerHandler("clickClose", [this] { clickClose(); });
}

void FindPwdPopup::onEnable() {
    FormText::caption(TitleLabel, "FORGOT_PASSWORD");
    FormText::caption(IDLabel, "LOGIN_ID");
    FormText::caption(EmailLabel, "EMAIL");
    FormText::caption(FdPwdLabel, "FIND_PASSWORD");
    FormText::caption(CloseLabel, "CANCEL");
    FormText::clear({IdInput, EmailInput});
}

void FindPwdPopup::clickForgotPass() {
    PopupManager::playButtonSound();
    const std::string id = FormText::text(IdInput), email = FormText::text(EmailInput);
    // A non-empty result is the text key of the broken rule. It is shown and the method ends
    // before the loading display or any request starts.
    if (std::string refused = AccountRules::checkFindPassword(id, email); !refused.empty())
        return BootPopups::refusal(refused);
    BootPopups::showLoading();
    // The pseudo language is a local test mode, so the request carries 1 in its place; any other
    // value goes unchanged, for example 2 stays 2.
    startRoutine(WebManager::call(
        WebManager::WEB_API_FIND_PASSWORD, {{"id", id}, {"email", email}, {"lang", Global::gLang == Global::kPseudoLang ? 1 : Global::gLang}},
        [](const std::string& code, const nlohmann::json&) {
            if (code == "S0") {
                Global::alramMessage(Global::localize("SEND_TEMP_PASSWORD_EMAIL"));
                BootPopups::hide("FindPwdPopup");
                BootPopups::show("LoginPopup");
            } else {
                // Every code other than "S0" gives this same message, and the entries stay in the
                // form for correction.
                BootPopups::refusal("NOT_FIND_ACCOUNT");
            }
            // Taken down after either outcome, to match the showLoading made before the request.
            BootPopups::hideLoading();
        },
        WebManager::IGNORE_SAME_USER));
}

void FindPwdPopup::clickClose() {
    PopupManager::playButtonSound();
    BootPopups::hide("FindPwdPopup");
    BootPopups::show("LoginPopup");
}

void FindPwdPopup::remap(const engine::CloneMap& map) {
    for (engine::Label** l : {&TitleLabel, &IDLabel, &EmailLabel, &FdPwdLabel, &CloseLabel}) map.fix(*l);
    map.fix(IdInput);
    map.fix(EmailInput);
}
