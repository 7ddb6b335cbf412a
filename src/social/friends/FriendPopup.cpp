/*
 * Drives the tabs of the friends popup and its search by nickname. loadList() clears the grids,
 * shows a panel and asks the server; onListAnswer() clones one row per element and fillRow() fills
 * it. Two pieces of state steer this: tapStatus names the server list on show, and the active
 * state of loadingObj locks the tabs and the search until the answer comes. A search keeps its
 * result in finduid and findNick, which the request button and the card then use.
 */
#include "social/friends/FriendPopup.h"

#include <nlohmann/json.hpp>

#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"
#include "social/SocialView.h"
#include "social/card/OtherUserPopup.h"
#include "social/friends/FindItem.h"
#include "social/friends/FriendItem.h"
#include "social/friends/FriendRequest.h"
#include "web/WebManager.h"

using nlohmann::json;

namespace {

// Fills a friend or request row from one list element.
template <class Row>
void fillRow(Row& row, const json& e) {
    // Works for FriendItem and FindItem alike because they share these field names. A missing id
    // becomes 0, which OtherUserPopup::open() ignores.
    row.friendUId = AnswerValues::int64Of(e, "fruniqid").value_or(0);
    // Kept unescaped because the row passes the name on to other popups; the label goes through
    // setPlainText() instead.
    row.nickName = AnswerValues::textOf(e, "frnick");
    row.loginType = static_cast<std::uint8_t>(AnswerValues::int32Of(e, "logintype").value_or(0));
    SocialView::setPlainText(row.nameLabel, row.nickName);
    SocialView::showBadge(row, row.badgeImg, AnswerValues::int32Of(e, "badgeidx").value_or(0));
    SocialView::showUserPicture(row, row.frImg, row.friendUId);
}

}  // namespace

void FriendPopup::awake() {
    static const std::pair<const char*, void (FriendPopup::*)()> buttons[] = {
        {"clickTapGameFriend", &FriendPopup::clickTapGameFriend},
        {"clickTapFindFriend", &FriendPopup::clickTapFindFriend},
        {"clickTapFBFriend", &FriendPopup::clickTapFBFriend},
        {"clickTapFBInviteFriend", &FriendPopup::clickTapFBInviteFriend},
        {"clickFindFriend", &FriendPopup::clickFindFriend},
        {"clickRequestFriend", &FriendPopup::clickRequestFriend},
        {"OnOtherUserInfo", &FriendPopup::OnOtherUserInfo},
        {"clickClose", &FriendPopup::clickClose},
        {"FacebookLogin", &FriendPopup::FacebookLogin},
    };
    // The init-capture copies the member pointer into the closure; before C++20 a structured
    // binding could not be captured by name alone.
    for (const auto& [name, fn] : buttons) registerHandler(name, [this, fn = fn] { (this->*fn)(); });
}

void FriendPopup::onEnable() {
    static const std::pair<engine::Label* FriendPopup::*, const char*> captions[] = {
        {&FriendPopup::titleLabel, "FRIEND_TITLE"},           {&FriendPopup::gameFrLabel, "FRIEND_TAP_GAME"},
        {&FriendPopup::fbFrLabel, "FRIEND_TAP_FBFRIEND"},     {&FriendPopup::fbFrIntLabel, "FRIEND_TAP_FBINVITE"},
        {&FriendPopup::findFrLabel, "FRIEND_TAP_FIND_FRIEND"}, {&FriendPopup::findTitleLabel, "FRIEND_SEARCH_TITLE"},
        {&FriendPopup::fintInpLabel, "HERE_INPUT"},           {&FriendPopup::fbLoginInfoLabel, "FACEBOOK_NEED_LOGIN"},
        {&FriendPopup::findAddBtnLabel, "ADD_FRIEND"},
    };
    for (const auto& [field, key] : captions) SocialView::setText(this->*field, Global::localize(key));
    // Only the first show loads by itself. Later shows keep the tab and rows as they were, unless
    // a load was cut off.
    if (!firstShown_) {
        firstShown_ = true;
        setMyFriend();
    } else if (loading()) {
        // A list that was loading when the popup closed never answered: load the tab again.
        const TAP tab = tapStatus;
        // loadList() returns at once when the tab equals tapStatus. Without this reset, a popup
        // closed while FIND_FRIEND was loading would reopen with the indicator on and the taps
        // locked.
        tapStatus = TAP::NONE;
        if (loadingObj) loadingObj->setActive(false);
        loadList(tab == TAP::NONE ? TAP::VIEW_FRIEND : tab);
    }
}

bool FriendPopup::loading() const { return loadingObj && loadingObj->activeSelf(); }

// Found by way of the caption, as the class has no pointer to the input itself. Null when the
// caption, its parent or the component is missing.
engine::InputField* FriendPopup::searchInput() const {
    engine::GameObject* field = fintInpLabel ? fintInpLabel->gameObject().parent() : nullptr;
    return field ? field->getComponent<engine::InputField>() : nullptr;
}

// Empties all four grids, not just the visible one, so a tab that is left has to be loaded again.
// It also hides the sign-in notice and the search result, so callers that want either must show it
// afterwards.
void FriendPopup::allRemoveChildItem() {
    if (findForm) findForm->setActive(false);
    if (fbNeedLoginObj) fbNeedLoginObj->setActive(false);
    for (engine::GameObject* list : {gameFrTrans, findFrTrans, fbFrTrans, fbFrIntTrans}) SocialView::clearRows(list);
}

void FriendPopup::showTab(engine::GameObject* panel) {
    // Only the panel equal to the argument stays active; passing nullptr would hide them all.
    for (engine::GameObject* p : {gameFrPanel, findFrPanel, fbFrPanel, fbFrIntPanel})
        if (p) p->setActive(p == panel);
}

void FriendPopup::setMyFriend() { loadList(TAP::VIEW_FRIEND); }
void FriendPopup::setFindFriend() { loadList(TAP::FIND_FRIEND); }

void FriendPopup::loadList(TAP tab) {
    // Choosing the tab already on show keeps its rows and sends nothing.
    if (tapStatus == tab) return;
    tapStatus = tab;
    const bool waiting = tab == TAP::FIND_FRIEND;
    // From here until the answer, loading() is true and the tab handlers return early, so a second
    // list cannot be started by a tap.
    if (loadingObj) loadingObj->setActive(true);
    allRemoveChildItem();
    showTab(waiting ? findFrPanel : gameFrPanel);
    // waiting is captured by value, so the answer is sorted into the list it was asked for without
    // consulting tapStatus.
    startRoutine(SocialView::request(
        waiting ? WebManager::WEB_API_GET_WAIT_MY_FRIEND : WebManager::WEB_API_GET_MY_FRIEND, SocialView::signedInKeys(),
        [this, waiting](const std::string& code, const json& answer) { onListAnswer(waiting, code, answer); }));
}

void FriendPopup::onListAnswer(bool waiting, const std::string& code, const json& answer) {
    // Hidden on every answer: a refused list must not leave the tabs locked.
    if (loadingObj) loadingObj->setActive(false);
    if (code != "S0") return;
    engine::GameObject* parent = waiting ? findFrTrans : gameFrTrans;
    engine::GameObject* prototype = waiting ? fndItemObj : gameFrItemObj;
    auto it = answer.find("friend");
    // The grid was cleared before the request, so leaving here shows an empty list.
    if (!parent || !prototype || it == answer.end() || !it->is_array()) return;
    for (const json& e : *it) {
        if (!e.is_object()) continue;
        engine::GameObject& row = SocialView::addRow(*prototype, *parent);
        if (waiting) {
            // Each prototype carries its own row type: FindItem for waiting requests, FriendItem
            // for friends.
            if (auto* item = row.getComponent<FindItem>()) fillRow(*item, e);
        } else if (auto* item = row.getComponent<FriendItem>()) {
            fillRow(*item, e);
        }
    }
    // One layout after the loop places all new rows together; it also runs when the array is
    // empty.
    SocialView::relayout(parent, true, 0);
}

void FriendPopup::setFacebookFriend() {
    allRemoveChildItem();
    showTab(fbFrPanel);
    // Must follow allRemoveChildItem(), which hides this notice.
    if (fbNeedLoginObj) fbNeedLoginObj->setActive(true);
    // The friend rows are gone now, so NONE makes the next tap on either server list load it
    // instead of being taken as the current tab.
    tapStatus = TAP::NONE;
}

// Same steps as setFacebookFriend() on the invite panel, with the same need for the notice after
// the clearing and for tapStatus to end as NONE.
void FriendPopup::setFacebookInviteFriend() {
    allRemoveChildItem();
    showTab(fbFrIntPanel);
    if (fbNeedLoginObj) fbNeedLoginObj->setActive(true);
    tapStatus = TAP::NONE;
}

void FriendPopup::clickTapGameFriend() {
    // Checked before the sound, so a locked tab gives no response at all. The other tabs and the
    // search do the same.
    if (loading()) return;
    PopupManager::playButtonSound();
    setMyFriend();
}

void FriendPopup::clickTapFindFriend() {
    if (loading()) return;
    PopupManager::playButtonSound();
    setFindFriend();
}

void FriendPopup::clickTapFBFriend() {
    if (loading()) return;
    PopupManager::playButtonSound();
    setFacebookFriend();
}

void FriendPopup::clickTapFBInviteFriend() {
    if (loading()) return;
    PopupManager::playButtonSound();
    setFacebookInviteFriend();
}

void FriendPopup::clickFindFriend() {
    if (loading()) return;
    PopupManager::playButtonSound();
    engine::InputField* input = searchInput();
    const std::string typed = input ? input->text() : std::string();
    // An empty search or one's own nickname sends nothing and closes an earlier result.
    if (typed.empty() || typed == UserMenuData::nickName) {
        if (findForm) findForm->setActive(false);
        return;
    }
    // input is not null here, because typed would have been empty without it. The text was copied
    // above, so clearing the field does not lose it.
    input->setText("");
    LobbyDialogs::showLoading();
    json keys = SocialView::signedInKeys();
    keys["frname"] = typed;
    startRoutine(SocialView::request(WebManager::WEB_API_FIND_FRIEND, std::move(keys),
                                     [this](const std::string& code, const json& answer) { onFindAnswer(code, answer); }));
}

void FriendPopup::onFindAnswer(const std::string& code, const json& answer) {
    LobbyDialogs::hideLoading();
    // On failure an earlier result keeps its form, name and id, which still belong together.
    if (code != "S0") return;
    if (findForm) findForm->setActive(true);
    findNick = AnswerValues::textOf(answer, "nick");
    // clickRequestFriend() and OnOtherUserInfo() act on this id; with 0 neither sends a request
    // nor opens a card.
    finduid = AnswerValues::int64Of(answer, "uid").value_or(0);
    SocialView::setPlainText(findUserNickLabel, findNick);
    SocialView::showBadge(*this, findBadgeImg, AnswerValues::int32Of(answer, "badgeidx").value_or(0));
    SocialView::showUserPicture(*this, findUserImg, finduid);
}

void FriendPopup::clickRequestFriend() {
    FriendRequest::send(*this, finduid, [this](const std::string& code) {
        // An empty code leaves the form open so that the request can be sent again. Any other code
        // closes it, refusals such as "E11" included, before the message box appears.
        if (!code.empty() && findForm) findForm->setActive(false);
    });
}

void FriendPopup::OnOtherUserInfo() { OtherUserPopup::open(finduid, findNick, findUserImg, findBadgeImg, false); }

void FriendPopup::clickClose() {
    PopupManager::playButtonSound();
    if (PopupManager* pm = PopupManager::instance()) pm->hidePopup("FriendPopup");
}

// Objects are mapped and assigned back, while labels and textures are fixed in place. A scene
// pointer added to the class must join one of these groups.
void FriendPopup::remap(const engine::CloneMap& map) {
    for (engine::GameObject** o : {&loadingObj, &gameFrItemObj, &fbFrItemObj, &fbIvtItemObj, &fndItemObj, &gameFrTrans,
                                   &findFrTrans, &fbFrTrans, &fbFrIntTrans, &gameFrPanel, &findFrPanel, &fbFrPanel,
                                   &fbFrIntPanel, &fbNeedLoginObj, &findForm})
        *o = map.map(*o);
    for (engine::Label** l : {&titleLabel, &gameFrLabel, &fbFrLabel, &fbFrIntLabel, &findFrLabel, &findTitleLabel,
                              &fintInpLabel, &fbLoginInfoLabel, &findUserNickLabel, &findAddBtnLabel})
        map.fix(*l);
    map.fix(findUserImg);
    map.fix(findBadgeImg);
}
