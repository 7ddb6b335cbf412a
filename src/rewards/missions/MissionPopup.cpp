/*
 * Builds the mission list in two passes each time the popup is enabled. First setAchievLise makes
 * one row per entry of the achievement table, all marked as still being played; then setMission
 * asks the server, and onListAnswer raises the rows it names to completed or collected. The row
 * object's name is the link between the passes, since row() finds a mission by it. The busy box
 * goes up before the request and comes down on every answer.
 */
#include "rewards/missions/MissionPopup.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"
#include "rewards/missions/MissionItem.h"
#include "web/WebManager.h"

using nlohmann::json;

void MissionPopup::awake() { registerHandler("clcikClose", [this] { clcikClose(); }); }

void MissionPopup::onEnable() {
    // The rows must exist before the answer is applied, because onListAnswer only updates rows and
    // never creates them.
    setAchievLise();
    setMission();
}

void MissionPopup::setAchievLise() {
    if (titleLabel) titleLabel->text = Global::localize("TITLE_ACHIVE");
    if (!parentTrm || !missionItem) return;
    for (auto& child : parentTrm->children()) {
        child->setActive(false);  // out of the layout now, gone at the end of the frame
        child->destroy();
    }
    for (const auto& [key, data] : Global::gAchievList) {
        engine::GameObject& go = engine::GameObject::instantiate(missionItem->gameObject(), *parentTrm);
        go.transform().setLocalScale(1.f);
        // The name is the lookup key for row(); a row named otherwise would keep its PLAYING state
        // whatever the server says.
        go.setName(key);
        go.setActive(true);
        auto* item = go.getComponent<MissionItem>();
        if (!item) continue;
        item->missionKey = key;
        if (item->titleLabel) item->titleLabel->text = data.title;
        if (item->descLabel) item->descLabel->text = data.desc;
        if (item->xpLabel) item->xpLabel->text = Global::formatN0(data.point);
        item->aType = MissionItem::ACHIEV_TYPE::PLAYING;
        item->localize();
    }
    // Laid out once after the loop, when all the new rows are in place and the old ones are
    // inactive.
    if (auto* grid = parentTrm->getComponent<engine::Grid>()) grid->reposition();
}

void MissionPopup::setMission() {
    LobbyDialogs::showLoading();
    startRoutine("missions", requestList());
}

engine::Routine MissionPopup::requestList() {
    bool answered = false;
    GooglePlayManager* gp = GooglePlayManager::instance();
    json keys{{"id", gp ? gp->loginID : std::string()},
              {"uniqid", std::to_string(UserMenuData::uniqId)},
              {"loginkey", Global::gLoginKey}};
    // The handler writes to `answered` by reference. That local lives in this coroutine's frame,
    // which stays alive while the call is awaited, so the call must not be started without waiting
    // for it.
    co_await WebManager::call(
        WebManager::WEB_API_GET_ACHIEV_LIST, std::move(keys),
        [this, &answered](const std::string& code, const json& answer) {
            answered = true;
            onListAnswer(code, answer);
        },
        WebManager::TREAT_SAME_USER);
    // An answer without a code reaches no handler: the busy box must not stay up.
    if (!answered) LobbyDialogs::hideLoading();
}

// Rows from an earlier opening remain children until the end of the frame and carry the same
// names. Requiring an active object keeps them from being returned in place of the new row.
MissionItem* MissionPopup::row(const std::string& key) const {
    if (!parentTrm) return nullptr;
    for (auto& child : parentTrm->children())
        if (child->name() == key && child->activeSelf())
            if (auto* item = child->getComponent<MissionItem>()) return item;
    return nullptr;
}

void MissionPopup::onListAnswer(const std::string& code, const json& answer) {
    if (code == "S0") {
        auto it = answer.find("achiev");
        if (it != answer.end() && it->is_array())
            for (const json& e : *it) {
                if (!e.is_object()) continue;
                MissionItem* item = row(AnswerValues::textOf(e, "akey"));
                if (!item) continue;
                // Being in the list already means completed; "rwd" only tells whether the reward
                // was collected. An entry with "rwd" 1 becomes REWARD, one with 0 or no such field
                // becomes COMPLTE, and a mission that is not listed stays PLAYING.
                item->aType = AnswerValues::int64Of(e, "rwd").value_or(0) != 0 ? MissionItem::ACHIEV_TYPE::REWARD
                                                                              : MissionItem::ACHIEV_TYPE::COMPLTE;
                item->localize();
            }
        if (missSclView) missSclView->resetPosition();
    }
    LobbyDialogs::hideLoading();
}

void MissionPopup::clcikClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("MissionPopup");
}

void MissionPopup::remap(const engine::CloneMap& map) {
    map.fix(titleLabel);
    map.fix(missionItem);
    map.fix(loadingObj);
    map.fix(missSclView);
    map.fix(parentTrm);
}
