/*
 * Fetches the ranking at each showing and turns it into rows. onEnable() empties the list and
 * starts the request; onRankAnswer() first copies the answer into rkData, then builds rows from
 * the rankItem prototype under parentTrm. Parsing is finished before the first row is made, so a
 * broken entry cannot leave a half-built list.
 */
#include "social/rank/RankPopup.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "lobby/PopupManager.h"
#include "social/SocialView.h"
#include "social/rank/RankItem.h"
#include "web/WebManager.h"

using nlohmann::json;

void RankPopup::awake() { registerHandler("clcikClose", [this] { clcikClose(); }); }

void RankPopup::onEnable() {
    SocialView::setText(titleLabel, Global::localize("RANK_TITLE"));
    // Old rows and data go before the request starts. onRankAnswer() appends to rkData, so without
    // the clear a second showing would still list the first one's players.
    SocialView::clearRows(parentTrm);
    rkData.clear();
    if (loadingObj) loadingObj->setActive(true);
    startRoutine(SocialView::requestGet(WebManager::WEB_API_GET_RANK,
                                        [this](const std::string& code, const json& answer) { onRankAnswer(code, answer); }));
}

void RankPopup::onRankAnswer(const std::string& code, const json& answer) {
    if (loadingObj) loadingObj->setActive(false);
    // An empty code leaves the list blank, while a non-empty code other than S0 still builds the
    // rows, with ranks only.
    if (code.empty()) return;
    if (code == "S0")
        if (auto it = answer.find("rank"); it != answer.end() && it->is_array())
            for (const json& r : *it) {
                if (!r.is_object()) {  // a broken list builds no rows at all
                    rkData.clear();
                    return;
                }
                rankData d;
                // A missing number becomes 0 here, so one incomplete entry does not spoil the
                // list.
                d.uniqid = AnswerValues::int64Of(r, "uniqid").value_or(0);
                d.nick = AnswerValues::textOf(r, "name");
                d.giftCoin = AnswerValues::int64Of(r, "total").value_or(0);
                d.loginType = static_cast<std::uint8_t>(AnswerValues::int32Of(r, "logintype").value_or(0));
                d.badgeIx = AnswerValues::int32Of(r, "badgeidx").value_or(0);
                rkData.push_back(std::move(d));
            }
    if (!rankItem || !parentTrm) return;
    // With three players in rkData, i = 0 to 2 fill complete rows and i = 3 to 9 show only the
    // ranks 4 to 10. Players beyond kRows are not shown.
    for (int i = 0; i < kRows; ++i) {
        auto* row = SocialView::addRow(*rankItem, *parentTrm).getComponent<RankItem>();
        if (!row) continue;
        SocialView::setText(row->rankLabel, std::to_string(i + 1));
        if (i >= static_cast<int>(rkData.size())) {
            SocialView::setText(row->nameLabel, "");
            SocialView::setText(row->giftLabel, "");
            continue;
        }
        const rankData& d = rkData[static_cast<std::size_t>(i)];
        SocialView::showBadge(*row, row->badgePic, d.badgeIx);
        row->nick = d.nick;
        SocialView::setPlainText(row->nameLabel, d.nick);
        SocialView::setText(row->giftLabel, Global::formatN0(d.giftCoin));
        row->userUid = d.uniqid;
        SocialView::showUserPicture(*row, row->userPic, d.uniqid);
    }
    // Laid out once, after the last row has been added.
    SocialView::relayout(parentTrm, true, 0);
}

void RankPopup::clcikClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("RankPopup");
}

void RankPopup::remap(const engine::CloneMap& map) {
    map.fix(titleLabel);
    rankItem = map.map(rankItem);
    loadingObj = map.map(loadingObj);
    parentTrm = map.map(parentTrm);
}
