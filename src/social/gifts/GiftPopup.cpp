/*
 * Lists the waiting gifts and collects the ticked ones. Each show clears the rows and requests the
 * list, and onListAnswer() builds one GiftItem per gift. Collecting runs from clickGetGift(), with
 * a question first if a bought pack is ticked, to collectGiftList(), which joins the gift ids for
 * the server. A successful answer updates the balances in UserMenuData and then requests the list
 * anew, so the rows come from the server and are not edited locally.
 */
#include "social/gifts/GiftPopup.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "boot/AnswerValues.h"
#include "boot/GooglePlayManager.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "social/SocialView.h"
#include "social/gifts/GiftItem.h"
#include "web/WebManager.h"

using nlohmann::json;

// Builds the text of one row: sender, kind and amount on three lines. Returns nullopt for an
// unknown gift or item type, and the caller then leaves the label untouched.
std::optional<std::string> GiftPopup::giftText(const std::string& sender, int gtype, std::int64_t gcredit, int gcnt,
                                               int gitemtype) {
    // Indexed by the raw gtype, so CREDIT, GIFT and SPIN must keep the values 0 to 2 in this
    // order.
    static const char* coinKinds[] = {"GIFT_TYPE_CREDIT", "GIFT_TYPE_GIFT", "GIFT_TYPE_SPIN"};
    static const char* itemKinds[] = {"SHOP_TAP_FISH", "SHOP_TAP_BG", "SHOP_TAP_PROP", "SHOP_TAP_BADGE"};
    // The sender's name is shown as typed; the rest is our own text.
    const std::string name = engine::TextRenderer::escapeMarkup(sender);
    switch (static_cast<GIFT_TYPE>(gtype)) {
    case GIFT_TYPE::CREDIT:
    case GIFT_TYPE::GIFT:
    case GIFT_TYPE::SPIN:
        return Global::formatText("{0}\n{1}\n{2} {3}", {name, Global::localize("GIFT_FROM_CONTENT"),
                                                         Global::ConvertDisplayNumber(gcredit),
                                                         Global::localize(coinKinds[gtype])});
    case GIFT_TYPE::ITEM:
        // Guards the index into the four names of itemKinds: 2 gives "SHOP_TAP_PROP", while 4 or
        // the -1 of a missing field gives no text.
        if (gitemtype < 0 || gitemtype > 3) return std::nullopt;
        return Global::formatText("{0}\n{1}\n{2:N0}",
                                  {name, Global::formatText(Global::localize("GIFT_TYPE_ITEM"), {Global::localize(itemKinds[gitemtype])}),
                                   gcnt});
    case GIFT_TYPE::RANDOM_BOX:
        return Global::formatText("{0}\n{1}\n{2:N0}", {name, Global::localize("GIFT_TYPE_RANDOMBOX"), gcnt});
    default:
        return std::nullopt;
    }
}

void GiftPopup::awake() {
    registerHandler("clickGetGift", [this] { clickGetGift(); });
    registerHandler("clcikClose", [this] { clcikClose(); });
}

void GiftPopup::onEnable() {
    SocialView::setText(titleLabel, Global::localize("GIFT_POP_TITLE"));
    SocialView::setText(getBtnLabel, Global::localize("GIFT_POP_GET"));
    getGiftList();
}

void GiftPopup::getGiftList() {
    // Old rows go before the request, so a failed answer leaves an empty list and not outdated
    // gifts.
    SocialView::clearRows(parentTrm);
    if (loadingObj) loadingObj->setActive(true);
    requestList();
}

void GiftPopup::requestList() {
    startRoutine(SocialView::request(WebManager::WEB_API_GET_GIFT_LIST, SocialView::signedInKeys(),
                                     [this](const std::string& code, const json& answer) { onListAnswer(code, answer); }));
}

void GiftPopup::onListAnswer(const std::string& code, const json& answer) {
    if (loadingObj) loadingObj->setActive(false);
    if (code != "S0") return;
    auto it = answer.find("gift");
    if (it == answer.end() || !it->is_array()) return;
    const int n = static_cast<int>(it->size());
    // Counts every array element, even one skipped below, and is capped at kCountCap. It is stored
    // before the check for the prototype, so the menu's count is right even if no rows can be
    // built.
    UserMenuData::giftSmsCount = std::min(n, Menu::kCountCap);
    if (Menu::instance) Menu::showCount(Menu::instance->giftCntLabel, UserMenuData::giftSmsCount);
    if (!itemObj || !parentTrm) return;
    for (const json& g : *it) {
        if (!g.is_object()) continue;
        auto* row = SocialView::addRow(*itemObj, *parentTrm).getComponent<GiftItem>();
        // The row has already been added to the grid at this point; it is just not filled.
        if (!row) continue;
        row->giftIdx = AnswerValues::int64Of(g, "idx").value_or(0);
        row->fromUserUid = AnswerValues::int64Of(g, "fromuid").value_or(0);
        row->fromLoginType = static_cast<std::uint8_t>(AnswerValues::int32Of(g, "ltype").value_or(0));
        row->userName = AnswerValues::textOf(g, "name");
        SocialView::setPlainText(row->giftDate, AnswerValues::textOf(g, "gdate"));
        // The type fields default to -1 and not 0, because 0 would pass for a real kind: an item
        // gift without "gitemtype" would be labelled as a fish.
        if (auto text = giftText(row->userName, AnswerValues::int32Of(g, "gtype").value_or(-1),
                                 AnswerValues::int64Of(g, "gcredit").value_or(0), AnswerValues::int32Of(g, "gcnt").value_or(0),
                                 AnswerValues::int32Of(g, "gitemtype").value_or(-1)))
            SocialView::setText(row->giftInfolabel, *text);
        SocialView::showBadge(*row, row->badgeImg, AnswerValues::int32Of(g, "badgeidx").value_or(0));
        // A bought pack has sender -1, which becomes 0 here so that no negative id is passed on.
        SocialView::showUserPicture(*row, row->userImg, std::max<std::int64_t>(row->fromUserUid, 0));
    }
    SocialView::relayout(parentTrm, true, kDragAbove);
}

// Collects the active rows whose toggle is on, in grid order. The pointers belong to the grid and
// are valid only until the rows are cleared, so they should not be kept across a callback.
std::vector<GiftItem*> GiftPopup::ticked() const {
    std::vector<GiftItem*> out;
    if (parentTrm)
        for (auto& child : parentTrm->children())
            if (child->activeSelf())
                if (auto* row = child->getComponent<GiftItem>(); row && row->ticked()) out.push_back(row);
    return out;
}

void GiftPopup::clickGetGift() {
    // While the list requested by getGiftList() is loading, the button does nothing.
    if (loadingObj && loadingObj->activeSelf()) return;
    PopupManager::playButtonSound();
    const auto rows = ticked();
    // A bought pack is unlocked only after the player has read what collecting it means.
    if (std::any_of(rows.begin(), rows.end(), [](const GiftItem* g) { return g->fromUserUid == -1; }))
        LobbyDialogs::box("INAPP_UNLOCK_PACK", "OK", {}, [this, life = gameObject().lifetime()] {
            // The popup may be gone by the time the box is answered. collectGiftList() also reads
            // the ticks again, so the rows vector from before the question is not used here.
            if (!life.expired()) collectGiftList();
        });
    else
        collectGiftList();
}

void GiftPopup::collectGiftList() {
    std::string list;
    // The comma comes before every id but the first, so rows 12, 15 and 20 give "12,15,20".
    for (const GiftItem* row : ticked()) list += (list.empty() ? "" : ",") + std::to_string(row->giftIdx);
    // With nothing ticked the function ends before the loading popup is shown.
    if (list.empty()) return;
    LobbyDialogs::showLoading();
    SendGiftMail(list);
}

void GiftPopup::SendGiftMail(const std::string& giftList) {
    json keys = SocialView::signedInKeys();
    keys["giftuid"] = giftList;
    startRoutine(SocialView::request(WebManager::WEB_API_GET_GIFT, std::move(keys),
                                     [this](const std::string& code, const json& answer) { onCollectAnswer(code, answer); }));
}

void GiftPopup::onCollectAnswer(const std::string& code, const json& answer) {
    if (loadingObj) loadingObj->setActive(false);
    if (code == "S0") {
        // The values are new totals that replace the old ones, not amounts to add, and a missing
        // field keeps its balance. "gift" is a number here, though the list answer uses that name
        // for its array.
        if (auto v = AnswerValues::int64Of(answer, "medal")) UserMenuData::CCoin = *v;
        if (auto v = AnswerValues::int64Of(answer, "spin")) UserMenuData::spinCount = *v;
        if (auto v = AnswerValues::int64Of(answer, "gift")) UserMenuData::GCoin = *v;
        // Has to follow the assignments above, as do the leaderboard calls, which read the new
        // balances.
        if (Menu::instance) Menu::instance->refreshBalances();
        GooglePlayManager::addLeaderBoard(UserMenuData::CCoin, true);
        GooglePlayManager::addLeaderBoard(UserMenuData::GCoin, false);
        // Removes the collected rows at once, so their ticks cannot be sent a second time while
        // the new list is on its way.
        SocialView::clearRows(parentTrm);
        requestList();
        LobbyDialogs::notice("GIFT_OK");
    }
    // Reached for every code; after a refusal the rows and ticks remain and the player can try
    // again.
    LobbyDialogs::hideLoading();
}

void GiftPopup::clcikClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("GiftPopup");
}

void GiftPopup::remap(const engine::CloneMap& map) {
    map.fix(titleLabel);
    map.fix(getBtnLabel);
    itemObj = map.map(itemObj);
    loadingObj = map.map(loadingObj);
    parentTrm = map.map(parentTrm);
}
