#include "game/CycleHistory.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "core/Global.h"
#include "storage/Database.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"

namespace server {

using nlohmann::json;

// The JSON of a row:
//   {"spin": Base64 of the spin answer's message, "before": {spin, medal, gift},
//    "after": {spin, medal, gift}, "gamble": [{"call": 1|2, "card": c, "right": 0|1}],
//    "rich": [type, number] (when a card was drawn), "drops": [{"belt": b, "money": m}],
//    "dropsMore": drops past kDropsKept (when there were any)}

namespace {

json balancesJson(const CycleHistory::Balances& b) {
    return json{{"spin", b.spin}, {"medal", b.medal}, {"gift", b.gift}};
}

// The same object as text, written straight (the spin's row is made on the writer, in the
// batch every caller waits for).
void appendBalances(std::string& out, const CycleHistory::Balances& b) {
    out += "{\"gift\":";
    out += std::to_string(b.gift);
    out += ",\"medal\":";
    out += std::to_string(b.medal);
    out += ",\"spin\":";
    out += std::to_string(b.spin);
    out += '}';
}

// Replaces the leading `{"after":{...}` of a row's text by `after`; false (text untouched)
// unless the text starts with an "after" object of plain `"key":integer` members.
bool replaceLeadingBalances(std::string& text, const CycleHistory::Balances& after) {
    static constexpr std::string_view kLead = "{\"after\":{";
    if (text.compare(0, kLead.size(), kLead) != 0) return false;
    std::size_t at = kLead.size();
    auto skip = [&](auto&& isPart) {
        const std::size_t from = at;
        while (at < text.size() && isPart(text[at])) ++at;
        return at > from;
    };
    auto take = [&](char c) { return at < text.size() && text[at] == c && ++at; };
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (;;) {
        if (!take('"') || !skip(lower) || !take('"') || !take(':')) return false;
        take('-');
        if (!skip(digit)) return false;
        if (take('}')) break;
        if (!take(',')) return false;
    }
    std::string out = "{\"after\":";
    appendBalances(out, after);
    out.append(text, at, std::string::npos);
    text = std::move(out);
    return true;
}

}  // namespace

void CycleHistory::spin(Database& db, std::int64_t player, int room, std::int64_t stake,
                        const GameMessages::WheelSpinAnswer& answer, const Balances& before, const Balances& after,
                        std::int64_t now) {
    GameMessages::MessageBuffer bytes;
    if (!GameMessages::buildAnswer(bytes, answer)) return;
    const std::string raw(reinterpret_cast<const char*>(bytes.data.data()), bytes.size);
    // The keys in the order a JSON dump of the row writes them.
    std::string text = "{\"after\":";
    appendBalances(text, after);
    text += ",\"before\":";
    appendBalances(text, before);
    text += ",\"drops\":[],\"gamble\":[],\"spin\":\"";
    text += Global::Base64Encode(raw);
    text += "\"}";
    db.prepare("INSERT INTO cycle_history(player_id, at, room, stake, win, taken, detail) VALUES(?, ?, ?, ?, ?, 0, ?)")
        .bind(1, player)
        .bind(2, now)
        .bind(3, room)
        .bind(4, stake)
        .bind(5, answer.resultScore)
        .bind(6, text)
        .exec();
    if (!trimDue(player)) return;
    // Everything older than the kKept newest rows (none while the player has fewer).
    db.prepare("DELETE FROM cycle_history WHERE player_id = ?1 AND id <= "
               "(SELECT id FROM cycle_history WHERE player_id = ?1 ORDER BY id DESC LIMIT 1 OFFSET ?2)")
        .bind(1, player)
        .bind(2, kKept)
        .exec();
}

bool CycleHistory::trimDue(std::int64_t player) {
    std::lock_guard<std::mutex> lock(trimMutex_);
    // Players who stopped playing keep their counts; past a bound they are all forgotten,
    // and each player's next cycle drops its old rows again.
    if (sinceTrim_.size() > 100'000) sinceTrim_.clear();
    auto [it, first] = sinceTrim_.try_emplace(player, 0);
    if (!first && ++it->second < kTrimEvery) return false;
    // After the first drop each player counts from a place of its own, so players who began
    // together do not all drop rows in the same round of cycles.
    it->second = first ? static_cast<int>(static_cast<std::uint64_t>(player) % kTrimEvery) : 0;
    return true;
}

template <class Edit>
void CycleHistory::editNewest(std::int64_t player, Edit&& edit) {
    store_.writes().run([&](Database& db) { editNewest(db, player, edit); });
}

template <class Edit>
void CycleHistory::editNewest(Database& db, std::int64_t player, Edit&& edit) {
    Statement& s = db.prepare("SELECT id, win, taken, detail FROM cycle_history WHERE player_id = ? ORDER BY id DESC LIMIT 1");
    s.bind(1, player);
    if (!s.step()) {
        s.reset();
        return;
    }
    Row row;
    row.id = s.columnInt(0);
    row.win = s.columnInt(1);
    row.taken = s.columnInt(2);
    json detail = json::parse(s.columnText(3), nullptr, false);
    s.reset();
    if (!detail.is_object()) return;
    edit(row, detail);
    db.prepare("UPDATE cycle_history SET win = ?, taken = ?, detail = ? WHERE id = ?")
        .bind(1, row.win)
        .bind(2, row.taken)
        .bind(3, detail.dump())
        .bind(4, row.id)
        .exec();
}

// winAfter replaces the win instead of being added to it, so the caller passes the full amount
// standing after the guess.
void CycleHistory::gamble(std::int64_t player, int call, int card, bool right, std::int64_t winAfter) {
    editNewest(player, [&](Row& row, json& detail) {
        detail["gamble"].push_back({{"call", call}, {"card", card}, {"right", right ? 1 : 0}});
        row.win = winAfter;
    });
}

void CycleHistory::take(std::int64_t player, std::int64_t taken, const Balances& after) {
    store_.writes().run([&](Database& db) { take(db, player, taken, after); });
}

void CycleHistory::take(Database& db, std::int64_t player, std::int64_t taken, const Balances& after) {
    // The take is on the writer for every winning cycle: the "after" object is swapped in the
    // stored text (it always leads the row, see the layout above) instead of parsing and
    // dumping the whole row; a row of any other shape takes the JSON way.
    Statement& s = db.prepare("SELECT id, detail FROM cycle_history WHERE player_id = ? ORDER BY id DESC LIMIT 1");
    s.bind(1, player);
    if (!s.step()) {
        s.reset();
        return;
    }
    const std::int64_t id = s.columnInt(0);
    std::string detail = s.columnText(1);
    s.reset();
    if (!replaceLeadingBalances(detail, after)) {
        editNewest(db, player, [&](Row& row, json& d) {
            row.taken = taken;
            d["after"] = balancesJson(after);
        });
        return;
    }
    db.prepare("UPDATE cycle_history SET taken = ?, detail = ? WHERE id = ?").bind(1, taken).bind(2, detail).bind(3, id).exec();
}

void CycleHistory::richCard(std::int64_t player, int type, int number) {
    // Assigned, not appended: a second card in the same cycle replaces the first.
    editNewest(player, [&](Row&, json& detail) { detail["rich"] = json::array({type, number}); });
}

// Once kDropsKept drops are stored, later ones add to the count without their belt or money; two
// extra drops give "dropsMore" 2. The key first appears with the first extra drop.
void CycleHistory::drop(std::int64_t player, int belt, std::int64_t money) {
    editNewest(player, [&](Row&, json& detail) {
        json& drops = detail["drops"];
        // A long run of drops between two spins keeps its first belts and a count of the rest,
        // so a row never grows without bound.
        if (drops.size() < kDropsKept) drops.push_back({{"belt", belt}, {"money", money}});
        else detail["dropsMore"] = detail.value("dropsMore", 0) + 1;
    });
}

std::vector<CycleHistory::Row> CycleHistory::list(std::int64_t player) {
    // The statement belongs to the leased connection, so the lease must be held until the rows are
    // copied out. They come newest first, with detail left as unparsed JSON text.
    auto db = store_.pool().lease();
    Statement& s = db->prepare(
        "SELECT id, at, room, stake, win, taken, detail FROM cycle_history WHERE player_id = ? ORDER BY id DESC LIMIT ?");
    s.bind(1, player).bind(2, kKept);
    std::vector<Row> rows;
    while (s.step())
        rows.push_back(Row{s.columnInt(0), s.columnInt(1), static_cast<int>(s.columnInt(2)), s.columnInt(3),
                           s.columnInt(4), s.columnInt(5), s.columnText(6)});
    s.reset();
    return rows;
}

}  // namespace server
