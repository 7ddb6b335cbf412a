#pragma once
// The social popups through the player's hands: friend requests found by nickname and
// accepted, friends removed, mail written by nickname, read and deleted, C-Coin sent from a
// friend's row and collected from the gift box, the ranking and a player's card. Each step
// is a few taps on the real popups followed by a wait for the server's answer to show; the
// lists are read off the rows the popups made. Used by the bot's `--tour social`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/bot/TourHands.h"

class OtherUserPopup;

class SocialTour : public TourHands {
public:
    using TourHands::TourHands;

    struct Row {
        std::int64_t idx = 0;   // the message's or gift's id; the player's id for friends and ranks
        std::int64_t from = 0;  // the sender (mail, gifts)
        std::string text;       // what the row says (a gift's text, a player's name)
    };

    // ---- friends (each opens the friends popup when it is not showing and keeps it open) ----
    // Searches `nick` and taps "add"; true once the answer's box was closed (lastBox()).
    bool requestFriend(const std::string& nick);
    // The friend list (false `waiting`) or the requests waiting for an answer, loaded afresh.
    std::optional<std::vector<Row>> friendRows(bool waiting);
    // Accepts the waiting request of `uid`; true once its row went.
    bool acceptFriend(std::int64_t uid);
    // Removes friend `uid` after the question; true once the row went (lastBox(): the question).
    bool removeFriend(std::int64_t uid);
    // From friend `uid`'s row: `amount` C-Coin; true once the answer's box was closed (lastBox()).
    bool sendCoins(std::int64_t uid, std::int64_t amount);
    bool closeFriends();

    // ---- mail ----
    // Writes `text` to `nick` from the mailbox; true once the answer's box was closed
    // (lastBox()) and the mailbox closed again.
    bool sendMail(const std::string& nick, const std::string& text);
    // Opens the mailbox (the list loads at every showing) and gives its rows.
    std::optional<std::vector<Row>> mailbox();
    // Opens message `idx` from the mailbox; the reader's text once it loaded.
    std::optional<std::string> readMail(std::int64_t idx);
    // Deletes the message the reader shows; true once the mailbox is back without its row.
    bool deleteReadMail(std::int64_t idx);
    bool closeMailbox();

    // ---- gift box ----
    std::optional<std::vector<Row>> giftBox();
    // Ticks gift `idx` and collects it; true once the answer came and the list reloaded.
    bool collectGift(std::int64_t idx);
    bool closeGiftBox();

    // ---- ranking and cards ----
    // Opens the ranking from the lobby's leader menu; the players of its rows, in order.
    std::optional<std::vector<Row>> ranking();
    // Taps `uid`'s row of the ranking; the card once its aquarium has loaded.
    OtherUserPopup* openCardFromRanking(std::int64_t uid);
    bool closeCard();
    bool closeRanking();

private:
    bool openFriendsTab(bool waiting);
    bool friendsIdle() const;
    engine::GameObject* friendRow(bool waiting, std::int64_t uid) const;
    // Empties the field, then types `text` into it.
    bool typeIn(const std::string& step, const std::string& popup, const std::string& path, const std::string& text);
};
