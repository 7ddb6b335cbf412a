/*
 * Refreshes the panel each time it is enabled: captions and prize pictures first, then the slots
 * are emptied, then the server is asked for the winners. Each usable entry of the answer goes
 * through setWinUser, which records the winner's id, writes the name and starts the loads of the
 * badge and profile picture. Pictures can arrive after the text, so a slot may show a name before
 * its images.
 */
#include "rewards/giveway/GivewayWining.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "web/WebManager.h"

void GivewayWining::onEnable() {
    if (titleLabel) titleLabel->text = Global::localize("GIVEWAY_WINING");
    if (infoLabel) infoLabel->text = Global::localize("GIVEWAY_USER_INFO");
    // Both limits are needed: with two giveaways in the table only slots 0 and 1 get a picture,
    // and a table longer than kSlots would otherwise run past the widget array.
    for (std::size_t i = 0; i < kSlots && i < Global::giveways.size(); ++i)
        if (engine::UITexture* target = givewayTex[i])
            WebManager::loadAdressAsyncFile<std::string>(
                Global::giveways[i].imageName, [target](AssetLoad<std::string>& l) { target->setImageBytes(*l.result); },
                gameObject().lifetime());
    // Done before the request goes out, so names and badges of an earlier draw do not stay up
    // while the answer is on its way or when it is refused.
    clearSlots();
    startRoutine(WebManager::call(
        WebManager::WEB_API_GET_GIVEWAY_LIST,
        {{"uniqid", std::to_string(UserMenuData::uniqId)}, {"loginkey", Global::gLoginKey}},
        [this](const std::string& code, const nlohmann::json& answer) {
            auto list = answer.find("list");
            if (code != "S0" || list == answer.end() || !list->is_array()) return;
            for (const nlohmann::json& w : *list) {
                auto slot = AnswerValues::int32Of(w, "index");
                auto id = AnswerValues::int64Of(w, "uniqid");
                // The slot number comes from the answer and becomes an array index: 3 is taken,
                // while 4, -1 and an entry without an id are skipped. When two entries name the
                // same slot, the later one overwrites the earlier.
                if (!slot || !id || *slot < 0 || static_cast<std::size_t>(*slot) >= kSlots) continue;
                setWinUser(static_cast<std::size_t>(*slot), *id, AnswerValues::int32Of(w, "badge").value_or(0),
                           AnswerValues::textOf(w, "nick"));
            }
        },
        WebManager::TREAT_SAME_USER));
}

void GivewayWining::clearSlots() {
    winingUserID.fill(0);
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (userNickName[i]) userNickName[i]->text.clear();
        if (badgeImg[i]) badgeImg[i]->gameObject().setActive(false);
    }
}

void GivewayWining::setWinUser(std::size_t giveIdx, std::int64_t userId, int badgeIdx, const std::string& nickname) {
    if (giveIdx >= kSlots) return;
    // Kept by slot, so a slot's tap names its own winner even when an earlier prize has none.
    winingUserID[giveIdx] = userId;
    if (engine::UITexture* badge = badgeImg[giveIdx]) {
        badge->setImageFile({});
        // A badge number of 0, which is also what an entry without the field yields, is not looked
        // up. Like a number the table does not know, it leaves `rec` null and the badge object
        // hidden.
        const BadgeData* rec = badgeIdx > 0 ? Global::gBadgeData.find(badgeIdx) : nullptr;
        badge->gameObject().setActive(rec != nullptr);
        if (rec)
            WebManager::loadAdressAsyncFile<std::string>(
                rec->fileName, [badge](AssetLoad<std::string>& l) { badge->setImageBytes(*l.result); }, gameObject().lifetime());
    }
    if (userNickName[giveIdx]) userNickName[giveIdx]->text = nickname;
    if (engine::UITexture* picture = profilImg[giveIdx])
        startRoutine(WebManager::GetUserPicture(WebManager::IMGURL + std::to_string(userId) + ".jpg",
                                                [picture](const std::vector<std::uint8_t>& bytes) {
                                                    picture->setImageBytes(std::string(bytes.begin(), bytes.end()));
                                                }));
}

void GivewayWining::remap(const engine::CloneMap& map) {
    titleLabel = map.map(titleLabel);
    infoLabel = map.map(infoLabel);
    for (auto* list : {&givewayTex, &profilImg, &badgeImg})
        for (auto& p : *list) p = map.map(p);
    for (auto& p : userNickName) p = map.map(p);
}
