/*
 * Hands out free medals in two ways: a timed charge for players with a low balance, and a charge
 * for a watched advert. The timed one is a single conditional UPDATE. The advert one is a write
 * job of several steps that clears an old day's count, tests the limit, uses up the advert and
 * then pays; an exception abandons the job if the payment finds no room.
 */
#include "lobby/FreeCredit.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "config/ServerConfig.h"
#include "lobby/LobbyAnswers.h"
#include "lobby/RewardedAds.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {
// No row reads as 0. For an unknown player the limit test therefore passes, and it is the paying
// UPDATE that matches nothing.
std::int64_t countOf(Database& db, const char* sql, std::int64_t id) {
    Statement& s = db.prepare(sql);
    s.bind(1, id);
    std::int64_t n = s.step() ? s.columnInt(0) : 0;
    s.reset();
    return n;
}
}  // namespace

std::vector<LobbyFeature::Route> FreeCredit::routes() {
    return {
        {"FreeCharge.php", [this](const json& r) { return freeCharge(r); }},
        {"FreeAdCharge.php", [this](const json& r) { return freeAdCharge(r); }},
    };
}

json FreeCredit::freeCharge(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    const std::int64_t now = ctx_.api.now();
    auto medal = ctx_.store.writes().run([&](Database& db) -> std::optional<std::int64_t> {
        // The WHERE holds both conditions, a balance below kBalanceBelow and at least kWaitSeconds
        // since the last charge. The same statement moves charge_at to now, so a repeated request
        // is measured against the new time and cannot be paid on the old one.
        Statement& up = db.prepare(
            "UPDATE players SET medal = medal + ?1, charge_at = ?2 WHERE id = ?3 AND medal < ?4 AND ?2 - charge_at >= ?5 "
            "RETURNING medal");
        up.bind(1, ctx_.config.freeCharge).bind(2, now).bind(3, id).bind(4, kBalanceBelow).bind(5, kWaitSeconds);
        std::optional<std::int64_t> out;
        if (up.step()) out = up.columnInt(0);
        up.reset();
        return out;
    });
    if (!medal) return answerCode("E10");
    return json{{"code", "S0"}, {"medal", std::to_string(*medal)}};
}

json FreeCredit::freeAdCharge(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    const std::int64_t now = ctx_.api.now();
    const std::string day = ctx_.api.today();
    struct Paid {
        std::int64_t adsCount, medal;
    };
    // Thrown instead of returning an empty result, because an ordinary return would let the job
    // finish and keep the advert used.
    struct UsedUp {};
    auto charge = [&](Database& db) -> std::optional<Paid> {
        // A new day starts the count again.
        db.prepare("UPDATE players SET ads_count = 0, ads_day = ?1 WHERE id = ?2 AND ads_day <> ?1").bind(1, day).bind(2, id).exec();
        // Tested before the advert is consumed, so a player at the limit keeps the reward for it.
        if (countOf(db, "SELECT ads_count FROM players WHERE id = ?", id) >= kAdsPerDay) return std::nullopt;
        // Paid only against a watched advert, which this uses up.
        if (!RewardedAds::consume(db, id, RewardedAds::kCoins, now)) return std::nullopt;
        // The limit is tested again as part of the payment: two charges may both have read a count
        // one below it, and the second must then match no row.
        Statement& up = db.prepare(
            "UPDATE players SET ads_count = ads_count + 1, medal = medal + ? WHERE id = ? AND ads_count < ? "
            "RETURNING ads_count, medal");
        up.bind(1, ctx_.config.freeAdCharge).bind(2, id).bind(3, kAdsPerDay);
        std::optional<Paid> out;
        // RETURNING gives the values after the change, so the count already includes this charge.
        if (up.step()) out = Paid{up.columnInt(0), up.columnInt(1)};
        up.reset();
        // A concurrent charge took the last one: undo the use of the advert with the rest.
        if (!out) throw UsedUp{};
        return out;
    };
    // Stays empty for both kinds of refusal, a returned nullopt and a thrown UsedUp, so the one
    // test below covers them.
    std::optional<Paid> paid;
    try {
        paid = ctx_.store.writes().run(charge);
    } catch (const UsedUp&) {
    }
    if (!paid) return answerCode("E10");
    return json{{"code", "S0"}, {"adscnt", std::to_string(paid->adsCount)}, {"medal", std::to_string(paid->medal)}};
}

std::unique_ptr<LobbyFeature> makeFreeCredit(LobbyContext& context) { return std::make_unique<FreeCredit>(context); }

}  // namespace server
