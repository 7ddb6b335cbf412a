/*
 * Serves four mailbox endpoints for the signed-in player over the mail table. Each handler first
 * asks the sign-in check for the player id, and each query on existing mail compares that id with
 * to_id, so a mail id from the request alone reaches nothing. Listing reads through a pooled
 * connection, while reading, deleting and sending run as one operation on the writer. After a
 * change the handler reports the player whose mailbox it touched through pollCountsChanged, once
 * the write has returned.
 */
#include "lobby/MailFeature.h"

#include <nlohmann/json.hpp>

#include "config/ServerConfig.h"
#include "lobby/IdList.h"
#include "lobby/LobbyAnswers.h"
#include "lobby/LobbySql.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;


std::unique_ptr<LobbyFeature> makeMailFeature(LobbyContext& context) { return std::make_unique<MailFeature>(context); }

std::vector<LobbyFeature::Route> MailFeature::routes() {
    // The handlers capture this, so the feature object has to outlive the routes it returns.
    return {
        {"GetSMSList.php", [this](const json& r) { return list(r); }},
        {"GetSMSData.php", [this](const json& r) { return read(r); }},
        {"GetSMSDel.php", [this](const json& r) { return erase(r); }},
        {"SendSMS.php", [this](const json& r) { return send(r); }},
    };
}

// Walks the text one encoded character at a time, so the limit in send counts characters and not
// bytes. The bytes C3 A9 are one character: C3 shifted right by 5 is 6, so n is 2, and A9 masked
// with C0 is 80. An empty text gives 0, not nullopt.
std::optional<std::size_t> mailTextLength(const std::string& text) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A stray continuation byte has no length of its own and gives 0. The size test must come
        // before the loop below, which would otherwise read past the end of a text cut off inside
        // a character.
        if (n == 0 || i + n > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
        // Tab and carriage return are refused too; the line feed is the one control character let
        // through.
        if (n == 1 && (c < 0x20 || c == 0x7F) && c != '\n') return std::nullopt;
        i += n;
        ++chars;
    }
    return chars;
}

json MailFeature::list(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    auto db = ctx_.store.pool().lease();
    // The LEFT JOIN keeps a mail whose sender has no row in players; its name is then an empty
    // text.
    Statement& s = db->prepare(std::string("SELECT m.id, m.read, m.at, ") + kPlayerCardColumns +
                               " FROM mail m LEFT JOIN players p ON p.id=m.from_id WHERE m.to_id=? ORDER BY m.id DESC LIMIT ?");
    s.bind(1, id).bind(2, static_cast<std::int64_t>(kMaxListed));
    json rows = json::array();
    while (s.step())
        rows.push_back({{"idx", numText(s.columnInt(0))},
                        {"read", numText(s.columnInt(1))},
                        {"date", dateText(s.columnInt(2))},
                        {"fromuid", numText(s.columnInt(3))},
                        {"name", s.columnText(4)},
                        {"ltype", numText(s.columnInt(5))},
                        {"badgeidx", numText(s.columnInt(6))}});
    s.reset();
    return json{{"code", "S0"}, {"sms", rows}};
}

json MailFeature::read(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    auto mail = jsonInt(req, "smsuid");
    if (!mail || *mail <= 0) return answerCode("E1");
    // Marks it read and answers its text in one step; someone else's id reads nothing.
    json out = ctx_.store.writes().run([&](Database& db) -> json {
        // The condition does not look at the read flag, so a message can be opened again. A
        // missing mail and another player's mail both return no row and get the same E2.
        Statement& s = db.prepare("UPDATE mail SET read=1 WHERE id=? AND to_id=? RETURNING body");
        s.bind(1, *mail).bind(2, id);
        if (!s.step()) {
            s.reset();
            return answerCode("E2");
        }
        json out{{"code", "S0"}, {"content", s.columnText(0)}};
        s.reset();
        return out;
    });
    if (out["code"] == "S0") ctx_.store.pollCountsChanged(id);
    return out;
}

json MailFeature::erase(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    auto ids = parseIdList(jsonText(req, "smsuid"), kMaxDeleteIds);
    if (!ids) return answerCode("E1");
    const int deleted = ctx_.store.writes().run([&](Database& db) {
        int n = 0;
        // An id that is not this player's, or a repeat of one already deleted, adds 0. For 5, 5, 9
        // with 9 in another mailbox, n ends at 1 and the answer is still S0; E2 means that nothing
        // was deleted.
        for (std::int64_t mail : *ids) {
            db.prepare("DELETE FROM mail WHERE id=? AND to_id=?").bind(1, mail).bind(2, id).exec();
            n += db.changes();
        }
        return n;
    });
    if (deleted > 0) ctx_.store.pollCountsChanged(id);
    return answerCode(deleted > 0 ? "S0" : "E2");
}

json MailFeature::send(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    const std::string nick = jsonText(req, "sendnick");
    const std::string text = jsonText(req, "smstext");
    // The length is empty for a malformed text, so the test below checks it before using its
    // value. The nickname limit is in bytes: 48 bytes hold 16 characters of three bytes each.
    auto length = mailTextLength(text);
    // Every refusal is "E10": the form tells the player the mail could not be sent.
    if (nick.empty() || nick.size() > 48 || !length || *length == 0 ||
        *length > static_cast<std::size_t>(ctx_.config.mailMaxChars))
        return answerCode("E10");
    const std::int64_t now = ctx_.api.now();
    // The recipient, once the mail is stored.
    const std::optional<std::int64_t> sentTo = ctx_.store.writes().run([&](Database& db) -> std::optional<std::int64_t> {
        // Looking up the name and storing the mail share one write operation. An unknown nickname
        // or the sender's own ends it before the insert.
        auto to = firstInt(db, "SELECT id FROM players WHERE nick=?", nick);
        if (!to || *to == id) return std::nullopt;
        db.prepare("INSERT INTO mail(to_id, from_id, body, at) VALUES (?,?,?,?)").bind(1, *to).bind(2, id).bind(3, text).bind(4, now).exec();
        return to;
    });
    if (!sentTo) return answerCode("E10");
    // The recipient's counts changed, not the sender's.
    ctx_.store.pollCountsChanged(*sentTo);
    return answerCode("S0");
}

}  // namespace server
