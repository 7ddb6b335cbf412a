/*
 * Runs rewarded adverts from serving to claiming, with one row in ad_views for each. An advert
 * starts in state 0, moves to 1 when a signed confirmation is recorded, and to 2 when consume
 * spends it on a reward. serve hands out an advert within the pending and daily limits; done
 * checks how long it ran, signs the confirmation and passes it to record, which verifies it again.
 * No reward is paid here: done only makes the advert claimable, and consume tells its caller
 * whether there was one to use.
 */
#include "lobby/RewardedAds.h"

#include <openssl/rand.h>

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "config/ServerConfig.h"
#include "lobby/AdSigner.h"
#include "lobby/LobbyAnswers.h"
#include "storage/PlayerStore.h"
#include "storage/WriteQueue.h"
#include "web/WebApi.h"

namespace server {

using nlohmann::json;

namespace {

// Pairs the slot name a client asks for with the reward kind stored in ad_views.
struct AdSlot {
    const char* name;
    const char* kind;
};
constexpr std::array<AdSlot, 3> kSlots = {{
    {"freecoin", RewardedAds::kCoins},
    {"freespin", RewardedAds::kSpin},
    {"sendcoin", RewardedAds::kSendCoin},
}};

// The result points into the constant table, so it stays valid; an unknown name gives null, which
// serve answers with E1.
const AdSlot* slotNamed(const std::string& name) {
    for (const AdSlot& s : kSlots)
        if (name == s.name) return &s;
    return nullptr;
}

// The card the stand-in shows: a headline and a tint picked by the advert id.
constexpr std::array<const char*, 6> kHeadlines = {
    "Reef Rush: dive for pearls!",   "Kelp Kingdom: build your reef",     "Tide Tactics: outsmart the sharks",
    "Bubble Pop Bay: pop to win",    "Lantern Deep: light the trench",    "Coral Cook-Off: sea-food frenzy",
};
// As many tints as headlines: serve uses one number for both, so a headline always comes with the
// same tint.
constexpr std::array<const char*, 6> kTints = {"#2E8BC0", "#3DA35D", "#E07A5F", "#8E6CC4", "#F2C14E", "#E85D75"};

// Writes 16 random bytes as 32 lower-case hex digits, high half first: the byte 3A becomes "3a".
std::string randomAdId() {
    unsigned char raw[16];
    RAND_bytes(raw, sizeof raw);
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (unsigned char c : raw) {
        id.push_back(hex[c >> 4]);
        id.push_back(hex[c & 15]);
    }
    return id;
}

// Daily rewards of the kind already paid today (the counters the reward endpoints keep).
int paidToday(Database& db, std::int64_t player, const std::string& kind, const std::string& day) {
    // The stored count belongs to the stored day. When that day is not today the query yields 0,
    // so yesterday's count needs no reset. A kind without a daily counter leaves sql null and
    // counts as 0.
    const char* sql = nullptr;
    if (kind == RewardedAds::kCoins) sql = "SELECT CASE WHEN ads_day = ? THEN ads_count ELSE 0 END FROM players WHERE id=?";
    if (kind == RewardedAds::kSpin) sql = "SELECT CASE WHEN spin_free_day = ? THEN spin_free ELSE 0 END FROM players WHERE id=?";
    if (!sql) return 0;
    Statement& s = db.prepare(sql);
    s.bind(1, day).bind(2, player);
    int n = s.step() ? static_cast<int>(s.columnInt(0)) : 0;
    s.reset();
    return n;
}

// Most rewards of a kind a day; 0: no daily limit.
int dailyLimit(const std::string& kind) { return kind == RewardedAds::kSendCoin ? 0 : 5; }

}  // namespace

RewardedAds::RewardedAds(LobbyContext& context) : ctx_(context), signer_(std::make_unique<AdSigner>(context.config)) {}
// Defined here, where AdSigner is a complete type, as the owning pointer needs in order to delete
// it.
RewardedAds::~RewardedAds() = default;

std::vector<LobbyFeature::Route> RewardedAds::routes() {
    return {
        {"GetRewardAd.php", [this](const json& r) { return serve(r); }},
        {"RewardAdDone.php", [this](const json& r) { return done(r); }},
    };
}

bool RewardedAds::consume(Database& db, std::int64_t player, const std::string& kind, std::int64_t now) {
    // Spends the oldest confirmed advert of the kind, one for each call. The outer test of state
    // repeats the inner one, so a row already spent by another change is not spent twice. It works
    // on the caller's connection, so the caller can pay the reward in the same operation.
    Statement& s = db.prepare(
        "UPDATE ad_views SET state = 2, done_at = ?1 WHERE id = (SELECT id FROM ad_views WHERE player_id = ?2 AND "
        "kind = ?3 AND state = 1 ORDER BY id LIMIT 1) AND state = 1 RETURNING id");
    s.bind(1, now).bind(2, player).bind(3, kind);
    const bool used = s.step();
    s.reset();
    return used;
}

int RewardedAds::pendingCount(Database& db, std::int64_t player, const std::string& kind) {
    Statement& s = db.prepare("SELECT COUNT(*) FROM ad_views WHERE player_id = ? AND kind = ? AND state = 1");
    s.bind(1, player).bind(2, kind);
    int n = s.step() ? static_cast<int>(s.columnInt(0)) : 0;
    s.reset();
    return n;
}

// The signed text. Signing and verifying both build it here, because a change in field order or in
// the time would make the signature fail.
std::string RewardedAds::confirmationText(const std::string& adId, std::int64_t player, const std::string& kind,
                                          std::int64_t at) {
    return "ad_id=" + adId + "&user_id=" + std::to_string(player) + "&reward_type=" + kind + "&timestamp=" + std::to_string(at);
}

bool RewardedAds::record(const std::string& adId, std::int64_t player, const std::string& kind, std::int64_t at,
                         const std::string& signature) {
    // The signature is checked before the writer is used. The update then matches only an advert
    // still in state 0 with the same player and kind, so a repeated confirmation returns false.
    if (!signer_->verify(confirmationText(adId, player, kind, at), signature)) return false;
    return ctx_.store.writes().run([&](Database& db) {
        Statement& s = db.prepare(
            "UPDATE ad_views SET state = 1, signature = ?, done_at = ? WHERE ad_id = ? AND player_id = ? AND kind = ? "
            "AND state = 0 RETURNING id");
        s.bind(1, signature).bind(2, at).bind(3, adId).bind(4, player).bind(5, kind);
        const bool recorded = s.step();
        s.reset();
        return recorded;
    });
}

json RewardedAds::serve(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    const AdSlot* slot = slotNamed(jsonText(req, "slot"));
    if (!slot) return answerCode("E1");
    const std::string kind = slot->kind;
    const std::string adId = randomAdId();
    const std::int64_t now = ctx_.api.now();
    const std::string day = ctx_.api.today();
    const bool served = ctx_.store.writes().run([&](Database& db) {
        // No advert once the day's rewards, those paid and those still to claim, are used up.
        const int pending = pendingCount(db, id, kind);
        const int limit = dailyLimit(kind);
        // Confirmed but unclaimed adverts count as if already paid. With a limit of 5, 3 paid and
        // 2 pending refuse another advert, while 3 paid and 1 pending allow one. A limit of 0
        // leaves only kMaxPending. Counting and inserting share one operation, so two requests
        // cannot both take the last place.
        if (pending >= kMaxPending || (limit > 0 && paidToday(db, id, kind, day) + pending >= limit)) return false;
        // A newer advert of the slot replaces one that was never finished.
        db.prepare("DELETE FROM ad_views WHERE player_id = ? AND kind = ? AND state = 0").bind(1, id).bind(2, kind).exec();
        db.prepare("INSERT INTO ad_views(ad_id, player_id, kind, served_at) VALUES (?, ?, ?, ?)")
            .bind(1, adId)
            .bind(2, id)
            .bind(3, kind)
            .bind(4, now)
            .exec();
        return true;
    });
    if (!served) return answerCode("E10");
    // Adds the character codes of the first two hex digits, so one advert always gets the same
    // card. For "3a" that is 51 + 97 = 148, and 148 % 6 picks entry 4 of both tables.
    const unsigned pick = static_cast<unsigned char>(adId[0]) + static_cast<unsigned char>(adId[1]);
    return json{{"code", "S0"},
                {"adid", adId},
                {"rewardtype", kind},
                {"seconds", std::to_string(ctx_.config.adSeconds)},
                {"headline", kHeadlines[pick % kHeadlines.size()]},
                {"tint", kTints[pick % kTints.size()]}};
}

json RewardedAds::done(const json& req) {
    json answer;
    std::int64_t id = 0;
    if (!ctx_.api.signedIn(req, id, answer)) return answer;
    const std::string adId = jsonText(req, "adid");
    if (adId.empty() || adId.size() > 64) return answerCode("E10");
    // What the network knows of the advert: its player, kind and when it was served.
    std::optional<std::pair<std::string, std::int64_t>> ad;
    {
        // The inner block gives up the connection before record starts its write. This lookup
        // claims nothing; record tests the state again when it updates.
        auto db = ctx_.store.pool().lease();
        Statement& s = db->prepare("SELECT kind, served_at FROM ad_views WHERE ad_id = ? AND player_id = ? AND state = 0");
        s.bind(1, adId).bind(2, id);
        if (s.step()) ad.emplace(s.columnText(0), s.columnInt(1));
        s.reset();
    }
    const std::int64_t now = ctx_.api.now();
    if (!ad) return answerCode("E10");
    const std::int64_t ran = now - ad->second;
    // Both ends are allowed: with adSeconds at 30, an advert reported after 29 seconds is refused
    // and one after 30 is accepted. A report later than adWatchLimit is refused as well.
    if (ran < ctx_.config.adSeconds || ran > ctx_.config.adWatchLimit) return answerCode("E10");
    // The network's server-to-server confirmation, signed with the server's secret.
    const std::string& kind = ad->first;
    // The same now goes into the signature and into record, which rebuilds the text from it; a
    // second clock reading could differ and fail the check.
    const std::string signature = signer_->sign(confirmationText(adId, id, kind, now));
    if (!record(adId, id, kind, now, signature)) return answerCode("E10");
    return json{{"code", "S0"}, {"rewardtype", kind}};
}

std::unique_ptr<LobbyFeature> makeRewardedAds(LobbyContext& context) { return std::make_unique<RewardedAds>(context); }

}  // namespace server
