/*
 * Runs the password change form from captions to server answer. Each time the form is enabled it
 * sets its localised texts and empties the inputs. The change button first applies the local
 * account rules; only input that passes is sent, with the loading popup up until the answer
 * arrives. Success closes the form, any other code leaves it open and emptied for another try.
 */
#include "boot/ChangePasswordPopup.h"

#include <nlohmann/json.hpp>

#include "boot/AccountRules.h"
#include "boot/BootPopups.h"
#include "boot/FormText.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "lobby/PopupManager.h"
#include "web/WebManager.h"

// The names are the ones a template's buttons refer to, so renaming one here breaks its button.
void ChangePasswordPopup::awake() {
    registerHandler("clickChangePwd", [this] { clickChangePwd(); });
    registerHandler("clickClose", [this] { clickClose(); });
}

void ChangePasswordPopup::onEnable() {
    FormText::caption(TitleLabel, "FORGOT_PASSWORD");
    FormText::caption(OldPwdLabel, "PREV_PASSWAORD");
    FormText::caption(NewPwdLabel, "NEW_PASSWAORD");
    FormText::caption(ChangeLabel, "CHANGE_PASSWORD");
    // The close caption has no linked field, so it is found by name. Either object may be missing,
    // in which case the caption is skipped.
    if (engine::GameObject* close = gameObject().findDeep("closeBtn"))
        if (engine::GameObject* label = close->findChild("label")) FormText::caption(label->getComponent<engine::Label>(), "POPUP_CLOSE");
    // The popup object is reused between openings, so this keeps earlier passwords from
    // reappearing.
    FormText::clear({OldPwdInput, NewPwd1Input, NewPwd2Input});
}

void ChangePasswordPopup::clickChangePwd() {
    PopupManager::playButtonSound();
    const std::string oldPwd = FormText::text(OldPwdInput), new1 = FormText::text(NewPwd1Input),
                      new2 = FormText::text(NewPwd2Input);
    // A non-empty result is the localised key of the broken rule; nothing has been sent and the
    // typed text stays.
    if (std::string refused = AccountRules::checkChangePassword(oldPwd, new1, new2); !refused.empty())
        return BootPopups::refusal(refused);
    BootPopups::showLoading();
    // The sign-in keys go along so the server can tell the request is the signed-in player's.
    startRoutine(WebManager::call(
        WebManager::WEB_API_CHANGE_PASSWORD,
        {{"uniqid", std::to_string(UserMenuData::uniqId)}, {"loginkey", Global::gLoginKey}, {"oldpwd", oldPwd}, {"newpwd", new1}},
        [this](const std::string& code, const nlohmann::json&) {
            if (code == "S0") {
                Global::alramMessage(Global::localize("CHANGED_PASSWORD"));
                BootPopups::hide("ChangePasswordPopup");
            } else {
                FormText::clear({OldPwdInput, NewPwd1Input, NewPwd2Input});
            }
            // Reached on both branches, since the loading popup was shown before the call whatever
            // the outcome.
            BootPopups::hideLoading();
        },
        WebManager::IGNORE_SAME_USER));
}

void ChangePasswordPopup::clickClose() {
    PopupManager::playButtonSound();
    BootPopups::hide("ChangePasswordPopup");
}

// After cloning, the fields still point into the source object. Passing the address of each field
// lets fix redirect it to the copy. A new pointer field has to be added to these lists.
void ChangePasswordPopup::remap(const engine::CloneMap& map) {
    for (engine::Label** l : {&TitleLabel, &OldPwdLabel, &NewPwdLabel, &ChangeLabel}) map.fix(*l);
    for (engine::InputField** f : {&OldPwdInput, &NewPwd1Input, &NewPwd2Input}) map.fix(*f);
}
