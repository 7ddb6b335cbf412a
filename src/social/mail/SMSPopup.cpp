/*
 * Loads the mailbox into rows and keeps two counts in step with them. getSMSData empties the list
 * and asks the server, and onListAnswer copies the row prototype once per message. toggleCnt
 * follows the ticks and decides whether the delete button shows, while UserMenuData::smsCount is
 * the unread number on the lobby menu. Rows leave through removeRow, here and from the reader, so
 * that both counts are corrected before the row goes.
 */
#include "social/mail/SMSPopup.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Label.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/Menu.h"
#include "lobby/PopupManager.h"
#include "social/SocialView.h"
#include "social/mail/SMSItem.h"
#include "web/WebManager.h"

using nlohmann::json;

namespace {
// Without a menu only the label is skipped; the number itself stays in UserMenuData.
void showUnread() {
    if (Menu::instance) Menu::showCount(Menu::instance->smsCntLabel, UserMenuData::smsCount);
}
}  // namespace

void SMSPopup::awake() {
    registerHandler("clickSendSMS", [this] { clickSendSMS(); });
    registerHandler("clickDeleteSMS", [this] { clickDeleteSMS(); });
    registerHandler("clickClose", [this] { clickClose(); });
}

void SMSPopup::onEnable() {
    SocialView::setText(titleLabel, Global::localize("SMS_LIST_TITLE"));
    SocialView::setText(sendBtnLabel, Global::localize("SMS_LIST_SEND"));
    SocialView::setText(delBtnLabel, Global::localize("SMS_LIST_DELETE"));
    getSMSData();
}

// The ticks vanish with the old rows, so the count and the delete button are reset with them.
// loadingObj is more than a picture: while it is on, clickDeleteSMS and clickSendSMS do nothing.
void SMSPopup::getSMSData() {
    SocialView::clearRows(parentTrm);
    toggleCnt = 0;
    if (deleteBtn) deleteBtn->setActive(false);
    if (loadingObj) loadingObj->setActive(true);
    startRoutine(SocialView::request(WebManager::WEB_API_GET_SMS_LIST, SocialView::signedInKeys(),
                                     [this](const std::string& code, const json& answer) { onListAnswer(code, answer); }));
}

void SMSPopup::onListAnswer(const std::string& code, const json& answer) {
    // Comes before the checks, so a failed or malformed answer also frees the buttons.
    if (loadingObj) loadingObj->setActive(false);
    if (code != "S0") return;
    auto it = answer.find("sms");
    if (it == answer.end() || !it->is_array() || !itemObj || !parentTrm) return;
    const int n = static_cast<int>(it->size());
    if (UserMenuData::smsCount < n) {
        UserMenuData::smsCount = std::min(n, Menu::kCountCap);
        showUnread();
    }
    for (const json& m : *it) {
        // One bad entry is skipped and the rest of the list still appears.
        if (!m.is_object()) continue;
        auto* row = SocialView::addRow(*itemObj, *parentTrm).getComponent<SMSItem>();
        if (!row) continue;
        row->smsIdx = AnswerValues::int64Of(m, "idx").value_or(0);
        row->fromUserUid = AnswerValues::int64Of(m, "fromuid").value_or(0);
        row->fromNick = AnswerValues::textOf(m, "name");
        row->fromLoginType = static_cast<std::uint8_t>(AnswerValues::int32Of(m, "ltype").value_or(0));
        SocialView::setPlainText(row->nameLabel, row->fromNick);
        SocialView::setPlainText(row->dateLabel, AnswerValues::textOf(m, "date"));
        // The pin is on when "read" is 0, and a message without that value counts as unread too.
        if (row->newPin) row->newPin->setActive(AnswerValues::int32Of(m, "read").value_or(0) == 0);
        SocialView::showBadge(*row, row->badgeImg, AnswerValues::int32Of(m, "badgeidx").value_or(0));
        SocialView::showUserPicture(*row, row->userPic, row->fromUserUid);
    }
    SocialView::relayout(parentTrm, true, kDragAbove);
}

// Takes active children only, so a row that removeRow has switched off is out of the list at once,
// even if its object is still attached to the parent.
std::vector<SMSItem*> SMSPopup::rows() const {
    std::vector<SMSItem*> out;
    if (parentTrm)
        for (auto& child : parentTrm->children())
            if (child->activeSelf())
                if (auto* row = child->getComponent<SMSItem>()) out.push_back(row);
    return out;
}

SMSItem* SMSPopup::rowOf(std::int64_t smsIdx) const {
    for (SMSItem* row : rows())
        if (row->smsIdx == smsIdx) return row;
    return nullptr;
}

// Counts changes instead of asking the rows: with two ticked, one untick gives 1 and keeps the
// button, the next gives 0 and hides it. The floor of 0 stops a stray untick from making the count
// negative, which would swallow the next tick.
void SMSPopup::toggleSms(bool on) {
    toggleCnt = std::max(0, toggleCnt + (on ? 1 : -1));
    if (deleteBtn) deleteBtn->setActive(toggleCnt > 0);
}

void SMSPopup::countOneRead() {
    UserMenuData::smsCount = std::max(0, UserMenuData::smsCount - 1);
    showUnread();
}

// An id with no row is ignored, so removing the same message twice counts once. Both counts are
// settled first, while the pin and toggle can still be read; a ticked row would otherwise leave
// the delete button showing for nothing.
void SMSPopup::removeRow(std::int64_t smsIdx) {
    SMSItem* row = rowOf(smsIdx);
    if (!row) return;
    if (row->unread()) countOneRead();
    if (row->ticked()) toggleSms(false);
    row->gameObject().setActive(false);
    row->gameObject().destroy();
}

void SMSPopup::clickDeleteSMS() {
    if (loadingObj && loadingObj->activeSelf()) return;
    PopupManager::playButtonSound();
    std::vector<std::int64_t> ids;
    // Ids are kept rather than row pointers, because the list may be loaded again before the
    // answer arrives and the rows would then be gone.
    for (SMSItem* row : rows())
        if (row->ticked()) ids.push_back(row->smsIdx);
    if (ids.empty()) return;
    std::string list;
    // The comma goes before each id but the first: 7, 12 and 30 become "7,12,30".
    for (std::int64_t id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    LobbyDialogs::showLoading();
    json keys = SocialView::signedInKeys();
    keys["smsuid"] = list;
    startRoutine(SocialView::request(WebManager::WEB_API_GET_SMS_REMOVE, std::move(keys),
                                     [this, ids](const std::string& code, const json&) {
                                         LobbyDialogs::hideLoading();
                                         // On a refusal the rows and their ticks stay, so the
                                         // player can try again.
                                         if (code != "S0") return;
                                         for (std::int64_t id : ids) removeRow(id);
                                         SocialView::relayout(parentTrm, true, kDragAbove);
                                     }));
}

// Puts the layout off by 0.2 seconds instead of doing it at once.
void SMSPopup::refalshScrollView() {
    invoke("updateScroll", 0.2f, [this] { updateScroll(); });
}

void SMSPopup::updateScroll() { SocialView::relayout(parentTrm, false, kDragAbove); }

void SMSPopup::clickSendSMS() {
    if (loadingObj && loadingObj->activeSelf()) return;
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) {
        pm->showPopup("SMSSendPopup");
        pm->hidePopup("SMSPopup");
    }
}

void SMSPopup::clickClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("SMSPopup");
}

// Only the object pointers need mapping; toggleCnt is a plain number that getSMSData resets.
void SMSPopup::remap(const engine::CloneMap& map) {
    map.fix(titleLabel);
    map.fix(sendBtnLabel);
    map.fix(delBtnLabel);
    itemObj = map.map(itemObj);
    loadingObj = map.map(loadingObj);
    deleteBtn = map.map(deleteBtn);
    parentTrm = map.map(parentTrm);
}
