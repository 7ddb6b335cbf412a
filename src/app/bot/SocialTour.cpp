/*
 * Plays the friends, mail, gift, ranking and card popups by tapping their buttons and typing into
 * their fields. An action is mostly a chain of taps and waits joined by &&, so the first step that
 * fails ends it and no later tap happens. The usual path opens a popup from the lobby, waits until
 * its own loading mark and the shared LoadingPopup are gone, then finds rows by id among the
 * grid's children. Reading a mail, collecting a gift and opening a card need mailbox(), giftBox()
 * or ranking() to have opened their popup first.
 */
#include "app/bot/SocialTour.h"

#include "app/bot/UiDriver.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "social/card/OtherUserPopup.h"
#include "social/friends/FindItem.h"
#include "social/friends/FriendItem.h"
#include "social/friends/FriendPopup.h"
#include "social/gifts/GiftItem.h"
#include "social/gifts/GiftPopup.h"
#include "social/mail/SMSItem.h"
#include "social/mail/SMSPopup.h"
#include "social/mail/SMSReadPopup.h"
#include "social/rank/RankItem.h"
#include "social/rank/RankPopup.h"

namespace {

// Null when the popup is not showing or carries no T. Wait conditions call it again on every try,
// because the popup may not be there yet on the first one.
template <class T>
T* popupOf(const UiDriver& ui, const char* name) {
    engine::GameObject* go = ui.shownPopup(name);
    return go ? go->getComponent<T>() : nullptr;
}

// A null mark counts as loaded, so a popup without one is judged by the other tests of the wait.
bool loading(const engine::GameObject* mark) { return mark && mark->activeSelf(); }

// The shown rows of `grid` carrying T, as `read` turns them into rows.
template <class T, class Read>
std::vector<SocialTour::Row> rowsOf(const engine::GameObject* grid, Read read) {
    // A null grid gives an empty list. Hidden rows and rows marked for destruction can still be
    // among the children: of three children with one hidden and one marked, a single row is
    // returned.
    std::vector<SocialTour::Row> out;
    if (grid)
        for (const auto& child : grid->children())
            if (auto* row = child->getComponent<T>(); row && child->activeSelf() && !child->isPendingDestroy()) out.push_back(read(*row));
    return out;
}

// The shown row of `grid` whose T says `match`.
template <class T, class Match>
engine::GameObject* rowWhere(const engine::GameObject* grid, Match match) {
    // Uses the same filter as rowsOf, so a row marked for destruction already counts as gone; the
    // waits after an acceptance, a removal or a collection rely on that. The first match wins.
    if (grid)
        for (const auto& child : grid->children())
            if (auto* row = child->getComponent<T>(); row && child->activeSelf() && !child->isPendingDestroy() && match(*row))
                return child.get();
    return nullptr;
}

}  // namespace

bool SocialTour::typeIn(const std::string& step, const std::string& popup, const std::string& path, const std::string& text) {
    // The field is emptied inside the condition, so each try starts blank and text from an earlier
    // use or try does not stay beside the new text.
    return wait_(step, kTapSeconds, [&] {
        engine::GameObject* go = ui_.inPopup(popup, path);
        auto* field = go ? go->getComponent<engine::InputField>() : nullptr;
        if (!field) return false;
        field->setText("");
        return ui_.type(*go, text);
    });
}

// ---------------------------------------------------------------- friends

bool SocialTour::friendsIdle() const {
    // The friend list has a loading mark of its own besides LoadingPopup, so both are tested. A
    // popup that is not showing counts as not idle, so true also means FriendPopup can be read.
    auto* popup = popupOf<FriendPopup>(ui_, "FriendPopup");
    return popup && !loading(popup->loadingObj) && idle();
}

// With `waiting` true and the requests tab already chosen, this taps gameTab, waits for that list,
// then taps findTab and waits again. With the friends tab chosen, it taps findTab alone.
bool SocialTour::openFriendsTab(bool waiting) {
    using Tab = FriendPopup::TAP;
    const Tab tab = waiting ? Tab::FIND_FRIEND : Tab::VIEW_FRIEND;
    const char* tabButton = waiting ? "box/findTab" : "box/gameTab";
    const char* otherButton = waiting ? "box/gameTab" : "box/findTab";
    if (!openPopup("open friends", "FriendPopup", "FriendBtn") ||
        !wait_("friends list", kAnswerSeconds, [&] { return friendsIdle(); }))
        return false;
    // A tab that is already chosen keeps the list it loaded: choose the other one first, so
    // the list comes from the server again.
    auto* popup = popupOf<FriendPopup>(ui_, "FriendPopup");
    if (popup->tapStatus == tab && (!tapIn("friends: other tab", "FriendPopup", otherButton) ||
                                    !wait_("friends: other list", kAnswerSeconds, [&] { return popup->tapStatus != tab && friendsIdle(); })))
        return false;
    // The tab is tested together with the idle check, since right after the tap idle alone could
    // still describe the list shown before it.
    return tapIn(waiting ? "friends: requests tab" : "friends: friends tab", "FriendPopup", tabButton) &&
           wait_(waiting ? "friends: requests" : "friends: friends", kAnswerSeconds,
                 [&] { return popup->tapStatus == tab && friendsIdle(); });
}

// Each tab has its own grid and row component, so `waiting` selects both. Null means either no
// such row or no popup; removeFriend() tells the two apart through friendsIdle().
engine::GameObject* SocialTour::friendRow(bool waiting, std::int64_t uid) const {
    auto* popup = popupOf<FriendPopup>(ui_, "FriendPopup");
    if (!popup) return nullptr;
    if (waiting) return rowWhere<FindItem>(popup->findFrTrans, [&](const FindItem& r) { return r.friendUId == uid; });
    return rowWhere<FriendItem>(popup->gameFrTrans, [&](const FriendItem& r) { return r.friendUId == uid; });
}

std::optional<std::vector<SocialTour::Row>> SocialTour::friendRows(bool waiting) {
    // Callers can tell failure from emptiness: nullopt means the list did not load, an empty
    // vector that it loaded without rows. The popup needs no null test below because
    // openFriendsTab() has just waited for it.
    if (!openFriendsTab(waiting)) return std::nullopt;
    auto* popup = popupOf<FriendPopup>(ui_, "FriendPopup");
    if (waiting) return rowsOf<FindItem>(popup->findFrTrans, [](const FindItem& r) { return Row{r.friendUId, r.friendUId, r.nickName}; });
    return rowsOf<FriendItem>(popup->gameFrTrans, [](const FriendItem& r) { return Row{r.friendUId, r.friendUId, r.nickName}; });
}

bool SocialTour::requestFriend(const std::string& nick) {
    if (!openFriendsTab(true) || !typeIn("type the friend's nickname", "FriendPopup", "box/findPanel/search", nick) ||
        !tapIn("search the nickname", "FriendPopup", "box/findPanel/searchBtn"))
        return false;
    auto* popup = popupOf<FriendPopup>(ui_, "FriendPopup");
    // The add button is tapped only once a player was found. A search that leaves finduid at 0
    // never meets this condition, so the step ends when kAnswerSeconds run out.
    return wait_("search answer", kAnswerSeconds,
                 [&] { return popup->findForm && popup->findForm->activeSelf() && popup->finduid > 0 && idle(); }) &&
           tapIn("ask for friendship", "FriendPopup", "box/findPanel/found/addBtn") && confirm("friend request answer");
}

// The lists are rebuilt when an answer comes: a row is looked up again after the tap, never
// kept across frames.
bool SocialTour::acceptFriend(std::int64_t uid) {
    // The wait's condition fills `row`, and && keeps row->find() from running before it is set.
    engine::GameObject* row = nullptr;
    return openFriendsTab(true) && wait_("the request's row", kAnswerSeconds, [&] { return (row = friendRow(true, uid)) != nullptr; }) &&
           tapObject("accept the request", row->find("acceptBtn")) &&
           wait_("acceptance answer", kAnswerSeconds, [&] { return !friendRow(true, uid) && idle(); });
}

bool SocialTour::removeFriend(std::int64_t uid) {
    // Two things end a removal: confirm() taps OK on the question, then the row has to disappear.
    // friendsIdle() in the last wait keeps a list that is still loading, and so has no row yet,
    // from passing as a removal.
    engine::GameObject* row = nullptr;
    return openFriendsTab(false) && wait_("the friend's row", kAnswerSeconds, [&] { return (row = friendRow(false, uid)) != nullptr; }) &&
           tapObject("remove the friend", row->find("delBtn")) && confirm("confirm the removal") &&
           wait_("removal answer", kAnswerSeconds, [&] { return !friendRow(false, uid) && friendsIdle(); });
}

bool SocialTour::sendCoins(std::int64_t uid, std::int64_t amount) {
    // The row's button leads to SendPopup, where the C-Coin choice comes before the amount form.
    // An amount of 500 is typed as "500". True means the answer's box was closed, whatever it
    // said, so the caller has to read lastBox() to learn the outcome.
    engine::GameObject* row = nullptr;
    return openFriendsTab(false) && wait_("the friend's row", kAnswerSeconds, [&] { return (row = friendRow(false, uid)) != nullptr; }) &&
           tapObject("send coins", row->find("coinBtn")) && tapIn("send C-Coin", "SendPopup", "box/choice/creditBtn") &&
           typeIn("type the amount", "SendPopup", "box/form/amount", std::to_string(amount)) &&
           tapIn("send the coins", "SendPopup", "box/form/sendBtn") && confirm("coins answer");
}

bool SocialTour::closeFriends() { return closePopup("close friends", "FriendPopup"); }

// ---------------------------------------------------------------- mail

std::optional<std::vector<SocialTour::Row>> SocialTour::mailbox() {
    if (!openPopup("open the mailbox", "SMSPopup", "MailBtn") || !wait_("mail list", kAnswerSeconds, [&] {
            auto* box = popupOf<SMSPopup>(ui_, "SMSPopup");
            return box && !loading(box->loadingObj) && idle();
        }))
        return std::nullopt;
    // The wait above has just seen the popup, so it is used without a null test. An empty mailbox
    // returns an empty list, not nullopt.
    return rowsOf<SMSItem>(popupOf<SMSPopup>(ui_, "SMSPopup")->parentTrm,
                           [](const SMSItem& r) { return Row{r.smsIdx, r.fromUserUid, r.fromNick}; });
}

bool SocialTour::sendMail(const std::string& nick, const std::string& text) {
    // mailbox() is called here to open the popup and let it load. An optional holding an empty
    // list is still true, so having no mail does not stop the sending.
    return mailbox() && tapIn("write mail", "SMSPopup", "box/writeBtn") &&
           typeIn("type the receiver", "SMSSendPopup", "box/name", nick) &&
           typeIn("type the message", "SMSSendPopup", "box/content", text) &&
           tapIn("send the mail", "SMSSendPopup", "box/sendBtn") && confirm("mail answer");
}

std::optional<std::string> SocialTour::readMail(std::int64_t idx) {
    // Does not open the mailbox itself: without it, or without a row for `idx`, the result is
    // nullopt at once, with no wait.
    auto* box = popupOf<SMSPopup>(ui_, "SMSPopup");
    SMSItem* row = box ? box->rowOf(idx) : nullptr;
    SMSReadPopup* reader = nullptr;
    if (!row || !tapObject("open the mail", &row->gameObject()) || !wait_("the mail's text", kAnswerSeconds, [&] {
            reader = popupOf<SMSReadPopup>(ui_, "SMSReadPopup");
            // The id is compared so that a reader still holding another message is not taken for
            // this one.
            return reader && reader->smsIdx == idx && !loading(reader->loadingObj) && idle();
        }))
        return std::nullopt;
    return reader->smsContentLabel ? reader->smsContentLabel->text : std::string();
}

bool SocialTour::deleteReadMail(std::int64_t idx) {
    // The button deletes whatever message the reader shows; `idx` only serves to check that its
    // row went. It must therefore be the id last passed to readMail().
    return tapIn("delete the mail", "SMSReadPopup", "box/delBtn") && wait_("deletion answer", kAnswerSeconds, [&] {
               auto* box = popupOf<SMSPopup>(ui_, "SMSPopup");
               return box && !ui_.shownPopup("SMSReadPopup") && !box->rowOf(idx) && !loading(box->loadingObj) && idle();
           });
}

bool SocialTour::closeMailbox() { return closePopup("close the mailbox", "SMSPopup"); }

// ---------------------------------------------------------------- gift box

std::optional<std::vector<SocialTour::Row>> SocialTour::giftBox() {
    if (!openPopup("open the gift box", "GiftPopup", "GiftBtn") || !wait_("gift list", kAnswerSeconds, [&] {
            auto* box = popupOf<GiftPopup>(ui_, "GiftPopup");
            return box && !loading(box->loadingObj) && idle();
        }))
        return std::nullopt;
    return rowsOf<GiftItem>(popupOf<GiftPopup>(ui_, "GiftPopup")->parentTrm,
                            [](const GiftItem& r) { return Row{r.giftIdx, r.fromUserUid, r.giftInfolabel ? r.giftInfolabel->text : ""}; });
}

bool SocialTour::collectGift(std::int64_t idx) {
    // Needs the gift box open. A gift that is not listed returns false at once, without a tap or a
    // wait.
    auto* box = popupOf<GiftPopup>(ui_, "GiftPopup");
    engine::GameObject* row = box ? rowWhere<GiftItem>(box->parentTrm, [&](const GiftItem& r) { return r.giftIdx == idx; }) : nullptr;
    return row && tapObject("tick the gift", row->find("tick")) && tapIn("collect", "GiftPopup", "box/getBtn") &&
           wait_("collection answer", kAnswerSeconds, [&] {
               // The loading tests come along with the row test because a list being reloaded may
               // lack the row for a moment without the gift having been collected.
               return !loading(box->loadingObj) && idle() &&
                      !rowWhere<GiftItem>(box->parentTrm, [&](const GiftItem& r) { return r.giftIdx == idx; });
           });
}

bool SocialTour::closeGiftBox() { return closePopup("close the gift box", "GiftPopup"); }

// ---------------------------------------------------------------- ranking and cards

std::optional<std::vector<SocialTour::Row>> SocialTour::ranking() {
    // The leader button opens a small menu; its ranking entry opens the popup.
    bool tapped = false;
    // Skipped when the ranking is already showing. Otherwise `tapped` stops further taps once one
    // has landed on the leader button, and later tries only look for the menu's RankList entry,
    // which openPopup() then taps.
    if (!ui_.shownPopup("RankPopup") && !wait_("leader menu", kTapSeconds, [&] {
            if (ui_.activeObject("RankList")) return true;
            engine::GameObject* btn = ui_.activeObject("RankBtn");
            if (!tapped && btn) tapped = ui_.tap(*btn);
            return false;
        }))
        return std::nullopt;
    if (!openPopup("open the ranking", "RankPopup", "RankList") || !wait_("ranking list", kAnswerSeconds, [&] {
            auto* rank = popupOf<RankPopup>(ui_, "RankPopup");
            return rank && !loading(rank->loadingObj) && idle();
        }))
        return std::nullopt;
    return rowsOf<RankItem>(popupOf<RankPopup>(ui_, "RankPopup")->parentTrm,
                            [](const RankItem& r) { return Row{r.userUid, r.userUid, r.nick}; });
}

OtherUserPopup* SocialTour::openCardFromRanking(std::int64_t uid) {
    auto* rank = popupOf<RankPopup>(ui_, "RankPopup");
    engine::GameObject* row = rank ? rowWhere<RankItem>(rank->parentTrm, [&](const RankItem& r) { return r.userUid == uid; }) : nullptr;
    // The card must carry the requested id, so one left from another player does not end the wait.
    // The pointer returned belongs to the shown popup and should not be used after closeCard().
    OtherUserPopup* card = nullptr;
    if (!row || !tapObject("open the card", row) || !wait_("the card's aquarium", kAnswerSeconds, [&] {
            card = popupOf<OtherUserPopup>(ui_, "OtherUserPopup");
            return card && card->userUId == uid && !loading(card->loadingGage) && idle();
        }))
        return nullptr;
    return card;
}

bool SocialTour::closeCard() { return closePopup("close the card", "OtherUserPopup"); }

bool SocialTour::closeRanking() { return closePopup("close the ranking", "RankPopup"); }
