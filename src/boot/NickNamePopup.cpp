/*
 * Sends the nickname the player typed to the web API, with the account number and login key set
 * earlier in the boot. On "S0" the name is copied to UserMenuData and OnLoadGameScene takes the
 * boot on to the menu; on "E10" a box is shown and the form stays for another name.
 */
#include "boot/NickNamePopup.h"

#include <nlohmann/json.hpp>

#include "boot/AccountRules.h"
#include "boot/BootPopups.h"
#include "boot/FormText.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/time/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "lobby/PopupManager.h"
#include "web/WebManager.h"

// Static, so the boot can attach its handler without a pointer to the form.
engine::UiEvent<> NickNamePopup::OnLoadGameScene;

void NickNamePopup::awake() { registerHandler("OnOkBtnClick", [this] { OnOkBtnClick(); }); }

void NickNamePopup::onEnable() {
    FormText::caption(contentText, "CREATE_NICKNAME");
    FormText::caption(nameInputText, "HERE_INPUT");
    FormText::caption(okBtnText, "CREATE");
}

void NickNamePopup::OnOkBtnClick() {
    PopupManager::playButtonSound();
    const std::string nick = FormText::text(nameInput);
    if (!AccountRules::nicknameUsable(nick)) {
        // The request replaces the input's hint; onEnable puts the usual hint back.
        FormText::caption(nameInputText, "NEED_INPUT");
        return;
    }
    BootPopups::showLoading();
    startRoutine(WebManager::call(
        WebManager::WEB_API_SET_USERNICK,
        {{"uniqid", std::to_string(UserMenuData::uniqId)}, {"loginkey", Global::gLoginKey}, {"nickname", nick}},
        [nick](const std::string& code, const nlohmann::json&) {
            BootPopups::hideLoading();
            if (code == "S0") {
                UserMenuData::nickName = nick;
                BootPopups::hide("NickNamePopup");
                OnLoadGameScene.invoke();
                OnLoadGameScene.clear();
            } else if (code == "E10") {
                BootPopups::box("CREATE_SAME_NICKNAME", "OK");
            }
        },
        WebManager::IGNORE_SAME_USER));
}

void NickNamePopup::remap(const engine::CloneMap& map) {
    for (engine::Label** l : {&contentText, &nameInputText, &okBtnText}) map.fix(*l);
    map.fix(nameInput);
}
