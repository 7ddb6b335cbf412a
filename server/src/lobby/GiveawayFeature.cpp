/*
 * Sells giveaway entries for G-Coin, draws a winner for a prize and lists the latest winners. An
 * entry is one row of the giveaway table and is open while its draw_id is 0: apply inserts rows in
 * the write that debits their price, and draw stamps them with the id of its giveaway_draws row,
 * so no entry counts in two draws. Prizes are known by their index in the table loaded at
 * creation, in requests and in stored rows alike. The draw needs only the store, so it can run
 * without a feature object.
 */
#include "lobby/GiveawayFeature.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "Server.h"
#include "config/ServerConfig.h"
#include "core/Log.h"
#include "core/TableReader.h"
#include "lobby/LobbyAnswers.h"
#include "storage/Database.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {

// Limits one request, and with it the rows inserted in one write; a player may apply again for
// more.
constexpr int kMaxGiveawayEntries = 99;
// Ids up to this one are staff: they may enter while the giveaway is closed (to try it).
constexpr std::int64_t kLastStaffId = 3;

}  // namespace

GiveawayFeature::GiveawayFeature(LobbyContext& context, std::vector<GiveWayList> prizes) : ctx_(context), prizes_(std::move(prizes)) {}

std::vector<LobbyFeature::Route> GiveawayFeature::routes() {
    return {{"PrizesApply.php", [this](const json& req) { return apply(req); }},
            {"GetGivewayList.php", [this](const json& req) { return winners(req); }}};
}

// With no readable file the vector stays empty and apply then answers E1 for every index. A table
// that stops early is only logged, and whatever the parser put in the vector is used.
std::vector<GiveWayList> GiveawayFeature::loadPrizes(const ServerConfig& config) {
    const std::string path = defaultTablesDir(config) + "/GiveWayData.txt";
    std::ifstream in(path, std::ios::binary);
    std::vector<GiveWayList> prizes;
    if (!in) {
        BW_LOG_WARN("giveaway: no prize table at ", path);
        return prizes;
    }
    std::ostringstream text;
    text << in.rdbuf();
    TableReadResult r = TableReader::parseGiveWayData(text.str(), prizes);
    if (!r.complete()) BW_LOG_WARN("giveaway: prize table stopped at line ", *r.stoppedAt, ": ", r.reason);
    return prizes;
}

// The client sends the total it means to pay, not a number of entries. At a price of 500, a total
// of 1500 buys three entries, while 1600 is refused with E1.
json GiveawayFeature::apply(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    if (!ctx_.config.giveway && id > kLastStaffId) return answerCode("E2");
    auto index = jsonInt(req, "index");
    auto total = jsonInt(req, "gcoin");
    // The index must be one of the four prizes and also exist in the loaded table, which may be
    // shorter.
    if (!index || *index < 0 || *index > 3 || static_cast<std::size_t>(*index) >= prizes_.size() || !total) return answerCode("E1");
    // The price comes from the table, not the request. The next test refuses a price of 0 before
    // it is used as a divisor.
    const std::int64_t price = prizes_[static_cast<std::size_t>(*index)].gCoin;
    // The total must be a whole number of entries at the table's price.
    if (price <= 0 || *total <= 0 || *total % price != 0 || *total / price > kMaxGiveawayEntries) return answerCode("E1");
    const std::int64_t entries = *total / price;
    const std::int64_t now = ctx_.api.now();
    auto gift = ctx_.store.writes().run([&](Database& db) {
        // The debit comes first: when it fails, no entry is inserted and the player gets E10.
        auto left = PlayerStore::debitGift(db, id, entries * price);
        if (!left) return left;
        Statement& ins = db.prepare("INSERT INTO giveaway(player_id, prize, at) VALUES (?,?,?)");
        for (std::int64_t i = 0; i < entries; ++i) {
            ins.bind(1, id).bind(2, *index).bind(3, now);
            ins.exec();
        }
        return left;
    });
    if (!gift) return answerCode("E10");
    ctx_.store.pollCountsChanged(id);
    return json{{"code", "S0"}, {"gcoin", std::to_string(*gift)}};
}

json GiveawayFeature::winners(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    json list = json::array();
    auto db = ctx_.store.pool().lease();
    // The highest id per prize is its latest draw, so each prize gives one row at most. A draw
    // whose winner has no player row is left out by the join.
    Statement& s = db->prepare(
        "SELECT d.prize, d.winner_id, p.badge, COALESCE(p.nick, '') FROM giveaway_draws d JOIN players p ON p.id = d.winner_id "
        "WHERE d.id IN (SELECT MAX(id) FROM giveaway_draws GROUP BY prize) ORDER BY d.prize");
    while (s.step())
        list.push_back({{"index", std::to_string(s.columnInt(0))},
                        {"uniqid", std::to_string(s.columnInt(1))},
                        {"badge", std::to_string(s.columnInt(2))},
                        {"nick", s.columnText(3)}});
    s.reset();
    return json{{"code", "S0"}, {"list", list}};
}

// Counting, picking and marking share one write, so an entry bought meanwhile is either part of
// this draw or stays open for the next. With three entries of player 5 and one of player 9, picks
// 0 to 2 choose player 5 and pick 3 chooses player 9.
std::optional<GiveawayFeature::Draw> GiveawayFeature::draw(PlayerStore& store, int prize, std::uint64_t seed, std::int64_t now) {
    auto drawn = store.writes().run([&](Database& db) -> std::optional<Draw> {
        Statement& count = db.prepare("SELECT COUNT(*) FROM giveaway WHERE prize = ? AND draw_id = 0");
        count.bind(1, prize);
        const std::int64_t entries = count.step() ? count.columnInt(0) : 0;
        count.reset();
        if (entries <= 0) return std::nullopt;
        // Each entry is one row, so a uniform pick of a row weighs players by their entries.
        // Rows of one player are alike, so ordering by player gives the same pick everywhere.
        std::mt19937_64 rng(seed);
        // The C++ standard fixes this engine's output but not that of uniform_int_distribution, so
        // the remainder gives the same pick with any library. entries is above 0 here.
        const std::int64_t pick = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(entries));
        Statement& at = db.prepare("SELECT player_id FROM giveaway WHERE prize = ? AND draw_id = 0 ORDER BY player_id LIMIT 1 OFFSET ?");
        at.bind(1, prize).bind(2, pick);
        Draw d;
        d.entries = entries;
        d.winner = at.step() ? at.columnInt(0) : 0;
        at.reset();
        // The draw row is inserted before the entries are marked, because its new id is the mark.
        Statement& ins = db.prepare("INSERT INTO giveaway_draws(prize, winner_id, entries, at) VALUES (?,?,?,?) RETURNING id");
        ins.bind(1, prize).bind(2, d.winner).bind(3, entries).bind(4, now);
        d.drawId = ins.step() ? ins.columnInt(0) : 0;
        ins.reset();
        // Winning and losing entries are closed alike, so the next draw of this prize starts from
        // entries bought later.
        db.prepare("UPDATE giveaway SET draw_id = ? WHERE prize = ? AND draw_id = 0").bind(1, d.drawId).bind(2, prize).exec();
        return d;
    });
    // Every entrant's entries of this prize are drawn now.
    if (drawn) store.pollCountsChangedForAll();
    return drawn;
}

// The prize table is read once, here; a changed file has no effect on an existing feature object.
std::unique_ptr<LobbyFeature> makeGiveawayFeature(LobbyContext& context) {
    return std::make_unique<GiveawayFeature>(context, GiveawayFeature::loadPrizes(context.config));
}

}  // namespace server
