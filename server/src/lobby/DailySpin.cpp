/*
 * Runs the prize wheel on counters in the player's row: the day of the last free spin, the advert
 * spins earned and the advert spins used. A watched advert raises the earned count; a spin takes
 * the free one first and then raises the used count while it is below the earned one. Each request
 * does its checks and changes in one job on the write queue, after clearing advert counters left
 * from another day.
 */
#include "lobby/DailySpin.h"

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

// The day's advert counters start again on a new day.
void startDay(Database& db, std::int64_t id, const std::string& day) {
    // The stored day is the guard: a row already marked with today does not match, so calling this
    // before each operation clears the counters only once a day.
    db.prepare("UPDATE players SET spin_free = 0, spin_ads_used = 0, spin_free_day = ?1 WHERE id = ?2 AND spin_free_day <> ?1")
        .bind(1, day)
        .bind(2, id)
        .exec();
}

// For an UPDATE with RETURNING: a row comes back only if the WHERE matched, so the test and the
// change are a single step.
bool changedRow(Statement& s) {
    const bool hit = s.step();
    s.reset();
    return hit;
}

}  // namespace

const std::array<DailySpin::Prize, DailySpin::kSegments>& DailySpin::prizes() {
    static const std::array<Prize, kSegments> table = {{
        {nullptr, 0}, {"ccoin", 1000}, {"ccoin", 2000}, {"ccoin", 1000}, {"ccoin", 3000},
        {"ccoin", 5000}, {nullptr, 0}, {"ccoin", 3000}, {"gcoin", 1000}, {"ccoin", 2000},
    }};
    return table;
}

// A non-zero seed in the settings makes the sequence of draws repeatable; zero takes the seed from
// random_device.
DailySpin::DailySpin(LobbyContext& context)
    : ctx_(context), random_(context.config.seed ? context.config.seed ^ 0x5EED5917u : std::random_device{}()) {}

std::vector<LobbyFeature::Route> DailySpin::routes() {
    return {
        {"GetDailySpinReward.php", [this](const json& r) { return spin(r); }},
        {"ADFreeDailySpin.php", [this](const json& r) { return adFreeSpin(r); }},
    };
}

int DailySpin::drawSegment() {
    std::vector<int> weights = ctx_.config.dailySpinOdds;
    // The distribution returns an index below the number of weights, so exactly kSegments of them
    // keep it within prizes(). Eight configured weights get two zeros, which leaves segments 8 and
    // 9 no chance; extra weights are cut off.
    weights.resize(kSegments, 0);
    // Each draw changes the generator's state, so requests running at once must take turns.
    std::lock_guard<std::mutex> lock(randomMutex_);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    return pick(random_);
}

json DailySpin::spin(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    const std::string day = ctx_.api.today();
    const std::int64_t now = ctx_.api.now();
    // Drawn before the write job, so the generator's lock is not held during database work. The
    // draw is discarded if no spin is left.
    const int segment = drawSegment();
    const Prize prize = prizes()[static_cast<std::size_t>(segment)];
    const bool spun = ctx_.store.writes().run([&](Database& db) {
        startDay(db, id, day);
        Statement& daily = db.prepare("UPDATE players SET daily_spin_day = ?1 WHERE id = ?2 AND daily_spin_day <> ?1 RETURNING id");
        daily.bind(1, day).bind(2, id);
        if (!changedRow(daily)) {
            // With two spins earned and one used, this makes it two used; the next try finds 2 < 2
            // false and ends in "S1".
            Statement& ad = db.prepare(
                "UPDATE players SET spin_ads_used = spin_ads_used + 1 WHERE id = ? AND spin_ads_used < spin_free RETURNING id");
            ad.bind(1, id);
            if (!changedRow(ad)) return false;
        }
        // A segment without a kind still uses up the spin but delivers nothing.
        if (prize.kind) PlayerStore::deliverGift(db, id, 0, prize.kind, prize.amount, now);
        return true;
    });
    if (!spun) return answerCode("S1");
    if (prize.kind) ctx_.store.pollCountsChanged(id);
    return json{{"code", "S0"}, {"stopidx", segment}};
}

json DailySpin::adFreeSpin(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    const std::string day = ctx_.api.today();
    const std::int64_t now = ctx_.api.now();
    auto earned = ctx_.store.writes().run([&](Database& db) -> std::optional<std::int64_t> {
        startDay(db, id, day);
        Statement& count = db.prepare("SELECT spin_free FROM players WHERE id = ?");
        count.bind(1, id);
        // A player row that is not found counts as the limit reached, so no advert is used up for
        // it.
        const std::int64_t today = count.step() ? count.columnInt(0) : kAdSpinsPerDay;
        count.reset();
        if (today >= kAdSpinsPerDay) return std::nullopt;
        // Comes after the limit test, so a request refused at five leaves the pending advert
        // reward unspent.
        if (!RewardedAds::consume(db, id, RewardedAds::kSpin, now)) return std::nullopt;
        Statement& up = db.prepare("UPDATE players SET spin_free = spin_free + 1 WHERE id = ? RETURNING spin_free");
        up.bind(1, id);
        std::optional<std::int64_t> out;
        if (up.step()) out = up.columnInt(0);
        up.reset();
        return out;
    });
    if (!earned) return answerCode("E10");
    return json{{"code", "S0"}, {"freeCount", std::to_string(*earned)}};
}

std::unique_ptr<LobbyFeature> makeDailySpin(LobbyContext& context) { return std::make_unique<DailySpin>(context); }

}  // namespace server
