/*
 * Plays a script for two players in two clients joined by a PartnerLink: lead() runs player A and
 * serve() runs player B. A acts on its own screens through tour_, then sends B an order, a JSON
 * object whose "do" names a handler in orders_. B carries it out and answers with the outcome and
 * its comparisons. Both sides report through check(), which hands A's results straight to sink_
 * and stores B's in partnerChecks_ until order() passes them on, so they all reach the leader.
 * Later orders build on earlier ones, as coins go to a friend and removal needs the friendship.
 */
#include "app/bot/SocialScript.h"

#include <cstdio>

#include "app/bot/PartnerLink.h"
#include "app/bot/RandomText.h"
#include "app/bot/ServerQuery.h"
#include "app/bot/StepRunner.h"
#include "app/bot/UiDriver.h"
#include "boot/AnswerValues.h"
#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Label.h"
#include "social/card/OtherUserPopup.h"
#include "social/gifts/GiftPopup.h"
#include "web/WebManager.h"

using nlohmann::json;

namespace {

constexpr double kPartnerBootSeconds = 240;  // B boots and signs up while A does the same
constexpr double kOrderSeconds = 180;        // one order: a dozen taps and server answers
// Has to cover A's own work between two orders, such as fillRanking(), which on an empty ranking
// makes 11 players with four requests each.
constexpr double kIdleSeconds = 900;         // B waiting for its next order
constexpr int kRankRows = 10;

std::string num(std::int64_t v) { return std::to_string(v); }

// Writes ids as text such as "[12,7]", in row order, so that comparing two lists also compares
// their order. No rows give "[]", the value expected of an empty friend list.
std::string idList(const std::vector<SocialTour::Row>& rows) {
    std::string out;
    for (const auto& r : rows) out += (out.empty() ? "" : ",") + num(r.idx);
    return "[" + out + "]";
}

// The ids under `key` of the objects in the answer's array `list`, in order.
std::string idList(const json& answer, const char* list, const char* key) {
    // An entry without the id is written as -1 and so shows up as a difference. An absent array
    // gives "[]", the same as an empty one.
    std::string out;
    if (auto it = answer.find(list); it != answer.end() && it->is_array())
        for (const json& e : *it) out += (out.empty() ? "" : ",") + num(AnswerValues::int64Of(e, key).value_or(-1));
    return "[" + out + "]";
}

template <class T>
std::string numberList(const std::vector<T>& values) {
    std::string out;
    for (T v : values) out += (out.empty() ? "" : ",") + num(v);
    return "[" + out + "]";
}

// An aquarium answer's fish codes and placed props ("key@layer"), as the card keeps them.
std::string aquariumFish(const json& answer) {
    // value() works only on an object, which askServer() makes sure an answer is. An answer
    // without "fish" gives "[]".
    std::vector<int> fish;
    for (const json& f : answer.value("fish", json::array())) fish.push_back(AnswerValues::int32Of(f, "fishix").value_or(-1));
    return numberList(fish);
}

// Gives text such as "[3@1,5@0]". viewRanking() builds the card's side in the same form, so the
// two must be changed together.
std::string aquariumProps(const json& answer) {
    std::string out;
    for (const json& p : answer.value("prop", json::array()))
        out += (out.empty() ? "" : ",") + AnswerValues::textOf(p, "key") + "@" + AnswerValues::textOf(p, "layer");
    return "[" + out + "]";
}

// The entries of the answer's array `list` whose `key` is `value`.
std::vector<json> entriesWith(const json& answer, const char* list, const char* key, std::int64_t value) {
    // An entry that lacks the key yields an empty optional, which equals no value, so it is passed
    // over. The entries are copied and stay valid after the answer is gone.
    std::vector<json> out;
    if (auto it = answer.find(list); it != answer.end() && it->is_array())
        for (const json& e : *it)
            if (AnswerValues::int64Of(e, key) == value) out.push_back(e);
    return out;
}

// Brings text from the server or from an order into the escaped form that a label is expected to
// hold, so that markup typed by a player compares as ordinary characters.
std::string plain(const std::string& typed) { return engine::TextRenderer::escapeMarkup(typed); }

}  // namespace

// The waiting function given to tour_ refers to the step runner, which must outlive this object.
// The handlers hold `this`, so a copied or moved script would still call into the first one. Their
// names must match those passed to order().
SocialScript::SocialScript(engine::Engine& engine, UiDriver& ui, StepRunner& steps, PartnerLink& link)
    : eng_(engine), ui_(ui), steps_(steps), link_(link),
      tour_(ui, [&steps](const std::string& step, double s, const std::function<bool()>& done) { return steps.waitFor(step, s, done); }) {
    orders_ = {
        {"accept", [this](const json& a) { return acceptFriend(a); }},
        {"mail", [this](const json& a) { return readMail(a); }},
        {"collect", [this](const json& a) { return collectCoins(a); }},
        {"rank", [this](const json& a) { return viewRanking(a); }},
        {"unfriended", [this](const json& a) { return noFriendsLeft(a); }},
        {"quit", [](const json&) { return true; }},
    };
}

// Passes the values on without judging them. `expected` is stored only when given, so that order()
// can tell a check without an expected value from one that expects an empty text.
void SocialScript::check(const std::string& step, const std::string& client, const std::string& server,
                         const std::optional<std::string>& expected) {
    if (sink_) return sink_(step, client, server, expected);
    json one{{"step", step}, {"client", client}, {"server", server}};
    if (expected) one["expected"] = *expected;
    partnerChecks_.push_back(std::move(one));
}

// Signs the request as the current player and accepts only the code "S0"; any other code fails the
// step. Fields in `extra` are added to the table and replace the standard ones of the same name.
std::optional<json> SocialScript::ask(const std::string& step, const char* endpoint, json extra) {
    json table{{"uniqid", num(UserMenuData::uniqId)}, {"uid", num(UserMenuData::uniqId)}, {"loginkey", Global::gLoginKey}};
    table.update(extra);
    auto answer = askServer(eng_, steps_, step, endpoint, std::move(table));
    if (answer && AnswerValues::textOf(*answer, "code") != "S0") {
        steps_.fail(step, std::string(endpoint) + " answered " + AnswerValues::textOf(*answer, "code"));
        return std::nullopt;
    }
    return answer;
}

// Compares the friend list on screen with the server's, then closes it. The server isn't asked if
// the screen step failed. False means that a step failed; differing lists are only reported
// through check().
bool SocialScript::checkFriends(const std::string& step, const std::optional<std::string>& expected) {
    auto shown = tour_.friendRows(false);
    auto stored = shown ? ask(step + ": server", WebManager::WEB_API_GET_MY_FRIEND) : std::nullopt;
    if (!stored) return false;
    check(step, idList(*shown), idList(*stored, "friend", "fruniqid"), expected);
    return tour_.closeFriends();
}

// Compares with the last box that tour_ saw, so it belongs directly after the action that raised
// it.
bool SocialScript::expectBox(const std::string& step, const char* key) {
    if (tour_.lastBox() == Global::localize(key)) return true;
    steps_.fail(step, "message box: " + tour_.lastBox());
    return false;
}

// ---------------------------------------------------------------- player A

bool SocialScript::order(const std::string& what, json args) {
    args["do"] = what;
    if (!link_.send(args)) {
        steps_.fail("B: " + what, "the partner is gone");
        return false;
    }
    std::optional<json> answer;
    // The link is polled before it is tested for closing, so an answer sent just before the
    // partner left is still taken.
    if (!steps_.waitFor("B: " + what, kOrderSeconds, [&] { return (answer = link_.poll()) || link_.closed(); })) return false;
    if (!answer) {
        steps_.fail("B: " + what, "the partner quit");
        return false;
    }
    // B's comparisons are passed on before "ok" is looked at, so those made ahead of a failure
    // aren't lost.
    for (const json& c : answer->value("checks", json::array()))
        sink_("B: " + c.value("step", std::string()), c.value("client", std::string()), c.value("server", std::string()),
              c.contains("expected") ? std::optional<std::string>(c.value("expected", std::string())) : std::nullopt);
    if (answer->value("ok", false)) return true;
    // Makes B's failed step a failure of this run too, with B's own step name and reason.
    steps_.fail("B: " + answer->value("failedStep", what), answer->value("failure", std::string("refused")));
    return false;
}

bool SocialScript::lead(const Check& check) {
    // Must be set before anything else, as order() calls it directly and check() would otherwise
    // store A's results as a partner's.
    sink_ = check;
    a_ = {UserMenuData::uniqId, UserMenuData::nickName};
    std::optional<json> hello;
    // The first message on the link is the hello from serve(), sent once B's sign-up has ended,
    // well or badly.
    if (!steps_.waitFor("partner ready", kPartnerBootSeconds, [&] { return (hello = link_.poll()) || link_.closed(); })) return false;
    if (!hello || !hello->value("ok", false)) {
        steps_.fail(hello ? "B: " + hello->value("failedStep", std::string("sign-up")) : "partner ready",
                    hello ? hello->value("failure", std::string()) : "the partner quit before it signed in");
        return false;
    }
    b_ = {hello->value("uid", std::int64_t{0}), hello->value("nick", std::string())};
    if (onPlayers) onPlayers(a_.uid, b_.uid);
    std::fprintf(stderr, "social tour: A is %lld (%s), B is %lld (%s)\n", static_cast<long long>(a_.uid), a_.nick.c_str(),
                 static_cast<long long>(b_.uid), b_.nick.c_str());
    // "quit" comes last and is reached only if all the parts before it succeeded; it lets serve()
    // end with true.
    return leadFriendship() && leadMail() && leadCoins() && leadRanking() && leadRemoval() && order("quit");
}

bool SocialScript::leadFriendship() {
    // The request, B's acceptance and the list must follow in this order. With B's uid 42 the
    // expected list is "[42]", so A must have no other friends.
    return tour_.requestFriend(b_.nick) && expectBox("A asks B for friendship", "FRIEND_ADD_SUCCESS") && tour_.closeFriends() &&
           order("accept", {{"uid", a_.uid}}) && checkFriends("A: friends after B accepted", "[" + num(b_.uid) + "]");
}

bool SocialScript::leadMail() {
    // The [b] tags must reach B as visible characters: readMail() compares the shown mail with the
    // escaped form of this text.
    const std::string text = "Hello " + b_.nick + ", [b]not bold[/b] from " + a_.nick;
    return tour_.sendMail(b_.nick, text) && expectBox("A mails B by nickname", "SMS_SEND_OK") && tour_.closeMailbox() &&
           order("mail", {{"uid", a_.uid}, {"text", text}});
}

bool SocialScript::leadCoins() {
    // Read before the coins are sent, as the expected balance is worked out from it. If A held
    // 1000 and kCoins were 100, client and server would both have to give 900.
    const std::int64_t before = UserMenuData::CCoin;
    if (!tour_.sendCoins(b_.uid, kCoins) || !expectBox("A sends B C-Coin", "SMS_SEND_OK") || !tour_.closeFriends()) return false;
    auto info = ask("A: balance after sending", WebManager::WEB_API_GET_USERINFO);
    if (!info) return false;
    check("A: C-Coin after sending " + num(kCoins), num(UserMenuData::CCoin), num(AnswerValues::int64Of(*info, "medal").value_or(-1)),
          num(before - kCoins));
    return order("collect", {{"uid", a_.uid}, {"nick", a_.nick}});
}

bool SocialScript::fillRanking() {
    auto rank = askServer(eng_, steps_, "ranking before", WebManager::WEB_API_GET_RANK, json::object());
    if (!rank) return false;
    // With 3 rows in the answer the loop runs from 3 to 10 and adds 8 players, 11 in all. With a
    // full page of 10 it still adds one.
    const std::size_t have = rank->value("rank", json::array()).size();
    // One player more than a page holds, so the page is full and someone is left out.
    for (std::size_t i = have; i <= kRankRows; ++i) {
        // The login key is made here, handed to the server with the user info request and used
        // again to set the nickname, so those two requests must keep their order.
        const std::string account = "rank" + randomText(9), password = randomText(16), key = Global::getUniqKey();
        const std::string step = "ranking player " + num(static_cast<std::int64_t>(i + 1));
        auto joined = askServer(eng_, steps_, step + ": join", WebManager::WEB_API_MEMBER_JOIN,
                                {{"id", account}, {"pwd", password}, {"email", account + "@bot.invalid"}});
        // Each request is made only if the one before gave what it needs; otherwise the empty
        // value runs through to `nick`. A refused sign-up thus shows up at the latest in the test
        // of `nick`.
        auto login = joined ? askServer(eng_, steps_, step + ": sign-in", WebManager::WEB_API_LOGIN_IN, {{"id", account}, {"pwd", password}})
                            : std::nullopt;
        const auto uid = login ? AnswerValues::int64Of(*login, "uniqid") : std::nullopt;
        auto info = uid ? askServer(eng_, steps_, step + ": key", WebManager::WEB_API_GET_USERINFO,
                                    {{"uid", *uid}, {"loginkey", key}, {"market", "google"}, {"grant", AnswerValues::textOf(*login, "grant")}})
                        : std::nullopt;
        auto nick = info ? askServer(eng_, steps_, step + ": nickname", WebManager::WEB_API_SET_USERNICK,
                                     {{"uniqid", num(*uid)}, {"loginkey", key}, {"nickname", "Rank" + randomText(6)}})
                         : std::nullopt;
        if (!nick || AnswerValues::textOf(*nick, "code") != "S0") {
            // If a request already timed out, its own message is kept.
            if (!steps_.failed()) steps_.fail(step, "the server did not take a new player");
            return false;
        }
    }
    return true;
}

bool SocialScript::leadRanking() {
    // A's aquarium is read from the server and sent along with the order, which gives B expected
    // values to hold against both the card and its own answer from the server.
    auto mine = fillRanking() ? ask("A: aquarium", WebManager::WEB_API_GET_ITEM_USE_INFO) : std::nullopt;
    if (!mine) return false;
    return order("rank", {{"uid", a_.uid},
                          {"nick", a_.nick},
                          {"bg", AnswerValues::textOf(*mine, "bgix")},
                          {"fish", aquariumFish(*mine)},
                          {"props", aquariumProps(*mine)}});
}

bool SocialScript::leadRemoval() {
    // The box seen here is the question before the removal, not proof of it; the empty lists on
    // both sides are the proof.
    return tour_.removeFriend(b_.uid) && expectBox("A removes B: the question", "FRIEND_DELETE_MSS") &&
           checkFriends("A: friends after removing B", "[]") && order("unfriended");
}

// ---------------------------------------------------------------- player B

bool SocialScript::serve() {
    // The hello goes out even after a failed sign-up, so that A learns the reason at once instead
    // of waiting for its time to run out.
    json hello{{"ok", !steps_.failed()}, {"uid", UserMenuData::uniqId}, {"nick", UserMenuData::nickName}};
    if (steps_.failed()) hello["failedStep"] = steps_.failedStep(), hello["failure"] = steps_.failure();
    if (!link_.send(hello) || steps_.failed()) return false;
    for (;;) {
        std::optional<json> next;
        if (!steps_.waitFor("waiting for an order", kIdleSeconds, [&] { return (next = link_.poll()) || link_.closed(); })) return false;
        if (!next) return false;  // the leader went away
        const std::string what = next->value("do", std::string());
        // Emptied for each order, so that an answer carries only the checks of its own order.
        partnerChecks_ = json::array();
        auto it = orders_.find(what);
        // An unknown order fails the step, and the comma expression then gives false as its
        // result.
        const bool ok = it != orders_.end() ? it->second(*next) : (steps_.fail(what, "not an order"), false);
        json answer{{"done", what}, {"ok", ok && !steps_.failed()}, {"checks", partnerChecks_}};
        if (steps_.failed()) answer["failedStep"] = steps_.failedStep(), answer["failure"] = steps_.failure();
        // The answer is sent before leaving, also after a failure or "quit", because A is waiting
        // for it. A failed order ends B's part, as later ones would build on it.
        if (!link_.send(answer) || !answer["ok"].get<bool>()) return false;
        if (what == "quit") return true;
    }
}

bool SocialScript::acceptFriend(const json& args) {
    const std::int64_t from = args.value("uid", std::int64_t{0});
    // True asks for the requests still waiting, false in checkFriends() for the accepted friends.
    // Exactly one request, the one from A, is expected.
    auto shown = tour_.friendRows(true);
    auto stored = shown ? ask("waiting requests: server", WebManager::WEB_API_GET_WAIT_MY_FRIEND) : std::nullopt;
    if (!stored) return false;
    check("requests waiting for B", idList(*shown), idList(*stored, "friend", "fruniqid"), "[" + num(from) + "]");
    return tour_.acceptFriend(from) && tour_.closeFriends() && checkFriends("friends after accepting A", "[" + num(from) + "]");
}

bool SocialScript::readMail(const json& args) {
    const std::int64_t from = args.value("uid", std::int64_t{0});
    const std::string text = args.value("text", std::string());
    auto rows = tour_.mailbox();
    auto list = rows ? ask("mail: server list", WebManager::WEB_API_GET_SMS_LIST) : std::nullopt;
    auto counts = list ? ask("mail: server counts", WebManager::WEB_API_GET_SMS_GIFT_CNT) : std::nullopt;
    if (!counts) return false;
    std::vector<SocialTour::Row> fromA;
    for (const auto& r : *rows)
        if (r.from == from) fromA.push_back(r);
    const auto storedFromA = entriesWith(*list, "sms", "fromuid", from);
    std::string storedIds;
    for (const json& e : storedFromA) storedIds += (storedIds.empty() ? "" : ",") + AnswerValues::textOf(e, "idx");
    check("mail from A in the mailbox", idList(fromA), "[" + storedIds + "]");
    // Kept from before the mail is opened, since reading and deleting it change the count. One
    // unread mail is expected now, and none at the end.
    const int unreadBefore = UserMenuData::smsCount;
    check("unread mail", num(unreadBefore), AnswerValues::textOf(*counts, "smscnt"), "1");
    // The steps below work on the one mail's id, so none or several from A can't be carried
    // further.
    if (fromA.size() != 1) {
        steps_.fail("mail from A", num(static_cast<std::int64_t>(fromA.size())) + " rows from A");
        return false;
    }
    const std::int64_t idx = fromA.front().idx;
    auto shown = tour_.readMail(idx);
    auto after = shown ? ask("mail: server list after reading", WebManager::WEB_API_GET_SMS_LIST) : std::nullopt;
    auto stored = after ? ask("mail: server text", WebManager::WEB_API_GET_SMS_DATA, {{"smsuid", num(idx)}}) : std::nullopt;
    if (!stored) return false;
    const auto readRow = entriesWith(*after, "sms", "idx", idx);
    // The client's side is a fixed "1" here, so this tests only the server's read flag; a mail no
    // longer listed gives "gone" and differs.
    check("A's mail marked read", "1", readRow.empty() ? "gone" : AnswerValues::textOf(readRow.front(), "read"));
    check("A's mail as typed", *shown, plain(AnswerValues::textOf(*stored, "content")), plain(text));
    if (!tour_.deleteReadMail(idx)) return false;
    auto left = tour_.mailbox();
    auto gone = left ? ask("mail: server list after deleting", WebManager::WEB_API_GET_SMS_LIST) : std::nullopt;
    auto countsAfter = gone ? ask("mail: server counts after deleting", WebManager::WEB_API_GET_SMS_GIFT_CNT) : std::nullopt;
    if (!countsAfter) return false;
    bool stillShown = false;
    for (const auto& r : *left) stillShown = stillShown || r.idx == idx;
    // A mail left on both sides gives "shown" and "stored", which differ from each other, so
    // agreement is possible only when both have lost it.
    check("A's mail deleted", stillShown ? "shown" : "gone", entriesWith(*gone, "sms", "idx", idx).empty() ? "gone" : "stored", "gone");
    check("unread mail after deleting", num(UserMenuData::smsCount), AnswerValues::textOf(*countsAfter, "smscnt"), num(unreadBefore - 1));
    return tour_.closeMailbox();
}

bool SocialScript::collectCoins(const json& args) {
    const std::int64_t from = args.value("uid", std::int64_t{0});
    auto rows = tour_.giftBox();
    auto list = rows ? ask("gifts: server list", WebManager::WEB_API_GET_GIFT_LIST) : std::nullopt;
    if (!list) return false;
    std::vector<SocialTour::Row> fromA;
    for (const auto& r : *rows)
        if (r.from == from) fromA.push_back(r);
    const auto stored = entriesWith(*list, "gift", "fromuid", from);
    std::string storedIds;
    for (const json& e : stored) storedIds += (storedIds.empty() ? "" : ",") + AnswerValues::textOf(e, "idx");
    check("gifts from A", num(static_cast<std::int64_t>(fromA.size())), num(static_cast<std::int64_t>(stored.size())), "1");
    // Both lists are tested, because front() is taken from each of them below.
    if (fromA.size() != 1 || stored.size() != 1) {
        steps_.fail("gifts from A", "not exactly one gift from A");
        return false;
    }
    const json& gift = stored.front();
    const int count = AnswerValues::int32Of(gift, "gcnt").value_or(0), itemType = AnswerValues::int32Of(gift, "gitemtype").value_or(-1);
    const auto text = GiftPopup::giftText(AnswerValues::textOf(gift, "name"), AnswerValues::int32Of(gift, "gtype").value_or(-2),
                                          AnswerValues::int64Of(gift, "gcredit").value_or(0), count, itemType);
    // The text expected from A's nickname and kCoins. Count and item type come from the server's
    // gift, as the order doesn't carry them, so this comparison can't reveal a wrong value in
    // those two.
    const auto planned = GiftPopup::giftText(args.value("nick", std::string()), static_cast<int>(GiftPopup::GIFT_TYPE::CREDIT), kCoins,
                                             count, itemType);
    check("the gift from A", fromA.front().text, text.value_or("?"), planned);
    const std::int64_t idx = fromA.front().idx, before = UserMenuData::CCoin;
    if (!tour_.collectGift(idx)) return false;
    auto info = ask("gifts: balance after collecting", WebManager::WEB_API_GET_USERINFO);
    if (!info) return false;
    const std::int64_t medal = AnswerValues::int64Of(*info, "medal").value_or(-1);
    check("C-Coin after collecting", num(UserMenuData::CCoin), num(medal), num(before + kCoins));
    // The same gift again, as a replayed request would ask: nothing more is paid.
    auto again = ask("gifts: collect again", WebManager::WEB_API_GET_GIFT, {{"giftuid", num(idx)}});
    if (!again) return false;
    // The second request must still answer "S0", or ask() would fail the step, but with nothing
    // taken and the balance unchanged: after a balance of 1100, "taken 0, C-Coin 1100".
    check("the same gift collected again", "taken 0, C-Coin " + num(medal),
          "taken " + AnswerValues::textOf(*again, "taken") + ", C-Coin " + AnswerValues::textOf(*again, "medal"));
    return tour_.closeGiftBox();
}

bool SocialScript::viewRanking(const json& args) {
    const std::int64_t uid = args.value("uid", std::int64_t{0});
    auto rows = tour_.ranking();
    auto stored = rows ? askServer(eng_, steps_, "ranking: server", WebManager::WEB_API_GET_RANK, json::object()) : std::nullopt;
    if (!stored) return false;
    const auto storedRows = static_cast<std::int64_t>(stored->value("rank", json::array()).size());
    // fillRanking() has left more players than fit, so both the screen and the server must give
    // exactly a full page.
    check("ranking rows", num(static_cast<std::int64_t>(rows->size())), num(storedRows), num(kRankRows));
    check("ranking order", idList(*rows), idList(*stored, "rank", "uniqid"));
    OtherUserPopup* card = tour_.openCardFromRanking(uid);
    auto other = card ? ask("card: server aquarium", WebManager::WEB_API_USER_OTHER,
                            {{"meuniqkey", num(UserMenuData::uniqId)}, {"uniqkey", num(uid)}})
                      : std::nullopt;
    if (!other) return false;
    // A's name is checked against the ranking row, not the aquarium answer. If A isn't in the
    // ranking, "?" makes the check differ.
    const auto entry = entriesWith(*stored, "rank", "uniqid", uid);
    check("A's card: name", card->nameLabel ? card->nameLabel->text : "",
          entry.empty() ? "?" : plain(AnswerValues::textOf(entry.front(), "name")), plain(args.value("nick", std::string())));
    std::string props;
    // Must give the same "key@layer" text as aquariumProps(), in the card's own order.
    for (const auto& p : card->aquaProps) props += (props.empty() ? "" : ",") + num(p.key) + "@" + num(p.layer);
    // Three sources are compared from here on: what the card holds, what the server tells B, and
    // what A read about itself before giving the order.
    check("A's card: aquarium background", num(card->aquaBg), AnswerValues::textOf(*other, "bgix"), args.value("bg", std::string()));
    check("A's card: aquarium fish", numberList(card->aquaFish), aquariumFish(*other), args.value("fish", std::string()));
    check("A's card: aquarium props", "[" + props + "]", aquariumProps(*other), args.value("props", std::string()));
    return tour_.closeCard() && tour_.closeRanking();
}

// The removal was made by A alone, so this shows that it has also taken A off B's list.
bool SocialScript::noFriendsLeft(const json&) { return checkFriends("friends after A removed B", "[]"); }
