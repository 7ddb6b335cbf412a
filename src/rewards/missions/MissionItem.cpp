/*
 * Drives one mission row through its states: only a completed mission can be collected, and the
 * server's answer to the collect request moves it to the collected state. Caption and button are
 * derived from `aType` in localize, so code that changes `aType` has to call localize afterwards,
 * as onRewardAnswer does.
 */
#include "rewards/missions/MissionItem.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/time/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "web/WebManager.h"

using nlohmann::json;

void MissionItem::awake() { registerHandler("clickReward", [this] { clickReward(); }); }

void MissionItem::localize() {
    static const char* captions[] = {"PLAYING", "REWARD", "PAY"};
    // The enum value is the index into `captions`, so the two must keep the same order and length:
    // COMPLTE is 1 and picks "REWARD", while REWARD is 2 and picks "PAY".
    if (rewardBtnLabel) rewardBtnLabel->text = Global::localize(captions[static_cast<int>(aType)]);
    if (rewardBtn) rewardBtn->interactable = aType == ACHIEV_TYPE::COMPLTE;
}

void MissionItem::clickReward() {
    if (aType != ACHIEV_TYPE::COMPLTE) return;
    PopupManager::playButtonSound();
    GooglePlayManager* gp = GooglePlayManager::instance();
    json keys{{"uniqid", std::to_string(UserMenuData::uniqId)},
              {"id", gp ? gp->loginID : std::string()},
              {"avkey", missionKey},
              {"loginkey", Global::gLoginKey}};
    startRoutine(WebManager::call(
        WebManager::WEB_API_ACHIEV_REWARD, keys,
        [this](const std::string& code, const json& answer) { onRewardAnswer(code, answer); },
        WebManager::TREAT_SAME_USER));
}

void MissionItem::onRewardAnswer(const std::string& code, const json&) {
    if (code.empty()) return;
    if (code == "S0") {
        LobbyDialogs::notice("MISSION_GET_REWARD");
        aType = ACHIEV_TYPE::REWARD;
        localize();
        // The new gift is counted locally instead of asking the server for the total. At the cap
        // the count stays where it is.
        UserMenuData::giftSmsCount = std::min(UserMenuData::giftSmsCount + 1, Menu::kCountCap);
        if (Menu::instance) Menu::showCount(Menu::instance->giftCntLabel, UserMenuData::giftSmsCount);
    } else if (code == "E10") {
        // Already collected (on another device, or a repeated tap): the server's word holds.
        aType = ACHIEV_TYPE::REWARD;
        localize();
    }
    // Any other code also ends here with `aType` still COMPLTE, so the row stays collectable and
    // the player can tap again.
    LobbyDialogs::hideLoading();
}

void MissionItem::remap(const engine::CloneMap& map) {
    for (engine::Label** l : {&titleLabel, &descLabel, &xpLabel, &rewardBtnLabel}) map.fix(*l);
    map.fix(rewardBtn);
}
