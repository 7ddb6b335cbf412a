/*
 * Runs the form that creates an account from an ID, a password typed twice and an email. The
 * entries are checked locally, then sent, and success leads to the login popup, where the new
 * member signs in as a separate step. Closing the form takes the same way back without a request.
 */
#include "boot/JoinPopup.h"

#include <nlohmann/json.hpp>

#include "boot/AccountRules.h"
#include "boot/AnswerValues.h"
#include "boot/BootPopups.h"
#include "boot/FormText.h"
#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/time/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "lobby/PopupManager.h"
#include "web/WebManager.h"

void JoinPopup::awake() {
    registerHandler("clickJoin", [this] { clickJoin(); });
    registerHandler("clickClose", [this] { clickClose(); });
}

void JoinPopup::onEnable() {
    FormText::caption(TitleLabel, "LOGIN_JOIN_TITLE");
    FormText::caption(IDLabel, "LOGIN_ID");
    FormText::caption(PwdLabel, "LOGIN_PWD");
    FormText::caption(EmailLabel, "EMAIL");
    FormText::caption(JoinLabel, "LOGIN_JOIN_BTN");
    FormText::caption(CloseLabel, "CANCEL");
    FormText::clear({IDInput, Pwd1Input, Pwd2Input, EmailInput});
}

void JoinPopup::clickJoin() {
    PopupManager::playButtonSound();
    const std::string id = FormText::text(IDInput), pwd1 = FormText::text(Pwd1Input), pwd2 = FormText::text(Pwd2Input),
                      email = FormText::text(EmailInput);
    // Both password entries are needed only for this check; the request below carries just the
    // first.
    if (std::string refused = AccountRules::checkJoin(id, pwd1, pwd2, email); !refused.empty())
        return BootPopups::refusal(refused);
    startRoutine(WebManager::call(
        WebManager::WEB_API_MEMBER_JOIN, {{"id", id}, {"pwd", pwd1}, {"email", email}},
        [](const std::string& code, const nlohmann::json& answer) {
            // Any code but "S0" ends here with a message, leaving the form open and its entries
            // untouched.
            if (code != "S0") return BootPopups::refusal("LOGIN_NOT_CREATE_MEMBER");
            // The number is taken over only if the answer holds a readable one; otherwise the
            // previous uniqId stays.
            if (auto uid = AnswerValues::int64Of(answer, "uniqid")) UserMenuData::uniqId = *uid;
            BootPopups::hide("JoinPopup");
            BootPopups::show("LoginPopup");
        },
        WebManager::IGNORE_SAME_USER));
}

void JoinPopup::clickClose() {
    PopupManager::playButtonSound();
    BootPopups::hide("JoinPopup");
    BootPopups::show("LoginPopup");
}

void JoinPopup::remap(const engine::CloneMap& map) {
    // Each field is passed by its address so that map.fix works on the clone's own pointers. New
    // widget fields belong in these lists.
    for (engine::Label** l : {&TitleLabel, &IDLabel, &PwdLabel, &EmailLabel, &JoinLabel, &CloseLabel}) map.fix(*l);
    for (engine::InputField** f : {&IDInput, &Pwd1Input, &Pwd2Input, &EmailInput}) map.fix(*f);
}
