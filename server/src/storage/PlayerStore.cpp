#include "storage/PlayerStore.h"

#include <openssl/rand.h>

#include <limits>

#include "core/Log.h"
#include "storage/ClusterNotices.h"
#include "storage/LoginKeys.h"
#include "storage/WriteQueue.h"

namespace server {

namespace {

// The order is a contract with readPlayer(), which reads by position: a new column goes at the
// end, with the next index there. COALESCE turns the NULL of a player without, say, an account
// into an empty text.
const char* kPlayerColumns =
    "id, COALESCE(account,''), COALESCE(email,''), COALESCE(google_id,''), COALESCE(nick,''), login_key, spin, medal, "
    "gift, ads_count, ads_day, charge_at, daily_day, spin_free, spin_free_day, daily_spin, send_gcoin, badge, wup, "
    "background, day_night, has_picture, daily_spin_day, spin_ads_used";

Player readPlayer(Statement& s) {
    Player p;
    p.id = s.columnInt(0);
    p.account = s.columnText(1);
    p.email = s.columnText(2);
    p.googleId = s.columnText(3);
    p.nick = s.columnText(4);
    p.loginKey = s.columnText(5);
    p.spin = s.columnInt(6);
    p.medal = s.columnInt(7);
    p.gift = s.columnInt(8);
    p.adsCount = static_cast<int>(s.columnInt(9));
    p.adsDay = s.columnText(10);
    p.chargeAt = s.columnInt(11);
    p.dailyDay = s.columnText(12);
    p.spinFree = static_cast<int>(s.columnInt(13));
    p.spinFreeDay = s.columnText(14);
    p.dailySpin = static_cast<int>(s.columnInt(15));
    p.sendGCoin = static_cast<int>(s.columnInt(16));
    p.badge = static_cast<int>(s.columnInt(17));
    p.wup = s.columnText(18);
    p.background = static_cast<int>(s.columnInt(19));
    p.dayNight = static_cast<int>(s.columnInt(20));
    // Stored as a number; anything but 0 counts as true.
    p.hasPicture = s.columnInt(21) != 0;
    p.dailySpinDay = s.columnText(22);
    p.spinAdsUsed = static_cast<int>(s.columnInt(23));
    return p;
}

// `lock`: inside a change, the row stays locked until the change commits, so a change made
// by another process's connection meanwhile cannot be overwritten or counted twice.
Pending readPending(Database& db, std::int64_t id, bool lock = false) {
    // The two texts are separate entries in the statement cache, so a plain read does not take the
    // row lock.
    Statement& s = db.prepare(
        lock ? "SELECT drop_belt, drop_gift, drop_spin, win, wup_base, wup_count, rich, owner FROM pending WHERE "
               "player_id=? FOR UPDATE"
             : "SELECT drop_belt, drop_gift, drop_spin, win, wup_base, wup_count, rich, owner FROM pending WHERE "
               "player_id=?");
    s.bind(1, id);
    Pending p;
    if (s.step()) {
        p.dropBelt = static_cast<int>(s.columnInt(0));
        p.dropGift = s.columnInt(1);
        p.dropSpin = s.columnInt(2);
        p.win = s.columnInt(3);
        p.wupBase = s.columnInt(4);
        p.wupCount = static_cast<int>(s.columnInt(5));
        p.rich = s.columnInt(6) != 0;
        p.owner = s.columnText(7);
        // Tells a row with nothing pending from no row at all, which lockPending() needs to know
        // because a missing row cannot be locked.
        p.stored = true;
    }
    // On SQLite an unfinished statement keeps its read open, so it is ended as soon as the values
    // are copied.
    s.reset();
    return p;
}

std::int64_t readGift(Database& db, std::int64_t id) {
    Statement& s = db.prepare("SELECT gift FROM players WHERE id=?");
    s.bind(1, id);
    // An unknown player reads as 0.
    std::int64_t g = s.step() ? s.columnInt(0) : 0;
    s.reset();
    return g;
}

// The three balances as they stand inside the caller's transaction, read after a change to
// them: the hot spin and take paths change them with a plain UPDATE and read them back by
// the key, as SQLite builds a scratch table for every statement with RETURNING. False
// without the row.
struct Credits {
    std::int64_t spin = 0, medal = 0, gift = 0;
};
bool readCredits(Database& db, std::int64_t id, Credits& out) {
    Statement& s = db.prepare("SELECT spin, medal, gift FROM players WHERE id=?");
    s.bind(1, id);
    const bool found = s.step();
    if (found) out = Credits{s.columnInt(0), s.columnInt(1), s.columnInt(2)};
    s.reset();
    return found;
}

// Credits the untaken win and clears the gamble; inside the caller's transaction.
void creditWin(Database& db, std::int64_t id) {
    // The amount is taken from the row itself, so the credit must come before the win is zeroed
    // below. Callers hold the pending row already: without one the subselect would be NULL, and so
    // would the sum.
    Statement& up = db.prepare(
        "UPDATE players SET gift = gift + (SELECT win FROM pending WHERE player_id=?1) WHERE id=?1");
    up.bind(1, id).exec();
    db.prepare("UPDATE pending SET win=0, wup_base=0, wup_count=0 WHERE player_id=?").bind(1, id).exec();
}

}  // namespace

namespace {

// A name for this process among those sharing the database: random, never reused.
std::string newOwnerName() {
    unsigned char raw[8];
    RAND_bytes(raw, sizeof raw);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Two digits per byte, high half first: 0x3f becomes "3f", so eight bytes give a name of 16
    // characters.
    for (unsigned char c : raw) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

}  // namespace

namespace {

// Operations a write batch takes at most. SQLite has one writer, and a batch's cost is
// mostly its one commit: it takes everything queued. On PostgreSQL each operation of a batch
// waits for its own answer from the database, so a batch costs about a round trip per
// operation, and its last caller waits for all of them: a burst taken whole by one writer
// held its last caller behind a long batch while the other writers stood idle. A few at a
// time, the writers share the burst and run side by side.
constexpr std::size_t kSqliteBatch = 256;
constexpr std::size_t kPostgresBatch = 4;

}  // namespace

PlayerStore::PlayerStore(DatabasePool& pool, std::int64_t newPlayerMedals, std::int64_t pollCountsMaxAgeMs,
                         std::size_t maxBatch)
    : pool_(pool),
      newPlayerMedals_(newPlayerMedals),
      owner_(newOwnerName()),
      writes_(std::make_unique<WriteQueue>(pool, maxBatch > 0 ? maxBatch : pool.postgres() ? kPostgresBatch : kSqliteBatch)),
      notices_(std::make_unique<ClusterNotices>(pool)),
      polls_(std::make_unique<PollCache>(pollCountsMaxAgeMs)),
      keys_(std::make_unique<LoginKeys>()) {
    // Another process changed a player's counters ("*": players not named one by one).
    pollNotice_ = notices_->subscribe("poll", [this](const std::string& payload) {
        if (payload == "*") return polls_->invalidateAll();
        polls_->invalidate(std::strtoll(payload.c_str(), nullptr, 10));
    });
    // Another process issued a key: forget ours, the next check reads the database.
    keyNotice_ = notices_->subscribe("key", [this](const std::string& payload) {
        std::int64_t id = std::strtoll(payload.c_str(), nullptr, 10);
        keys_->drop(id);
    });
}

PlayerStore::~PlayerStore() {
    notices_->unsubscribe(keyNotice_);
    notices_->unsubscribe(pollNotice_);
    notices_.reset();
}

std::optional<std::int64_t> PlayerStore::createAccount(const std::string& account, const std::string& pwdHash,
                                                       const std::string& email, std::int64_t now) {
    auto db = pool_.lease();
    Database::Transaction tx(*db);
    Statement& s = db->prepare("INSERT INTO players(account, pwd_hash, email, medal, created_at, background, day_night) VALUES (?,?,?,?,?,1,1)");
    try {
        s.bind(1, account).bind(2, pwdHash).bind(3, email).bind(4, newPlayerMedals_).bind(5, now).exec();
    } catch (const DbError& e) {
        s.reset();
        if (e.constraint()) return std::nullopt;
        throw;
    }
    std::int64_t id = db->lastInsertId();
    tx.commit();
    return id;
}

std::optional<std::pair<std::int64_t, std::string>> PlayerStore::findAccount(const std::string& account) {
    auto db = pool_.lease();
    Statement& s = db->prepare("SELECT id, COALESCE(pwd_hash,'') FROM players WHERE account=?");
    s.bind(1, account);
    std::optional<std::pair<std::int64_t, std::string>> out;
    if (s.step()) out = std::make_pair(s.columnInt(0), s.columnText(1));
    s.reset();
    return out;
}

std::optional<std::string> PlayerStore::passwordHashOf(std::int64_t id) {
    auto db = pool_.lease();
    // A player without a password, such as one made by playerForGoogle(), gives no value instead
    // of an empty hash.
    Statement& s = db->prepare("SELECT pwd_hash FROM players WHERE id=? AND pwd_hash IS NOT NULL");
    s.bind(1, id);
    std::optional<std::string> out;
    if (s.step()) out = s.columnText(0);
    s.reset();
    return out;
}

// Setting a real password ends any temporary one in the same statement, so the two cannot be left
// valid side by side. False means there is no such player.
bool PlayerStore::setPasswordHash(std::int64_t id, const std::string& pwdHash) {
    auto db = pool_.lease();
    db->prepare("UPDATE players SET pwd_hash=?, temp_hash=NULL, temp_until=0 WHERE id=?").bind(1, pwdHash).bind(2, id).exec();
    return db->changes() == 1;
}

void PlayerStore::setTempPassword(std::int64_t id, const std::string& tempHash, std::int64_t until) {
    auto db = pool_.lease();
    db->prepare("UPDATE players SET temp_hash=?, temp_until=? WHERE id=?").bind(1, tempHash).bind(2, until).bind(3, id).exec();
}

// Returns the hash with its end time as stored. The time is not compared here, so the caller has
// to check it against the clock.
std::optional<std::pair<std::string, std::int64_t>> PlayerStore::tempPasswordOf(std::int64_t id) {
    auto db = pool_.lease();
    Statement& s = db->prepare("SELECT temp_hash, temp_until FROM players WHERE id=? AND temp_hash IS NOT NULL");
    s.bind(1, id);
    std::optional<std::pair<std::string, std::int64_t>> out;
    if (s.step()) out = std::make_pair(s.columnText(0), s.columnInt(1));
    s.reset();
    return out;
}

std::optional<std::int64_t> PlayerStore::idForAccountEmail(const std::string& account, const std::string& email) {
    auto db = pool_.lease();
    // The address matches in any letter case, while the account name has to match as the column
    // compares it.
    Statement& s = db->prepare("SELECT id FROM players WHERE account=? AND lower(email)=lower(?)");
    s.bind(1, account).bind(2, email);
    std::optional<std::int64_t> out;
    if (s.step()) out = s.columnInt(0);
    s.reset();
    return out;
}

std::int64_t PlayerStore::playerForGoogle(const std::string& googleId, const std::string& name, std::int64_t now) {
    auto db = pool_.lease();
    Database::Transaction tx(*db);
    Statement& find = db->prepare("SELECT id FROM players WHERE google_id=?");
    find.bind(1, googleId);
    std::int64_t id = 0;
    if (find.step()) id = find.columnInt(0);
    find.reset();
    if (id == 0) {
        db->prepare("INSERT INTO players(google_id, google_name, medal, created_at, background, day_night) VALUES (?,?,?,?,1,1)")
            .bind(1, googleId)
            .bind(2, name)
            .bind(3, newPlayerMedals_)
            .bind(4, now)
            .exec();
        id = db->lastInsertId();
    } else {
        db->prepare("UPDATE players SET google_name=? WHERE id=?").bind(1, name).bind(2, id).exec();
    }
    tx.commit();
    return id;
}

std::optional<std::int64_t> PlayerStore::findGoogle(const std::string& googleId) {
    auto db = pool_.lease();
    Statement& s = db->prepare("SELECT id FROM players WHERE google_id=?");
    s.bind(1, googleId);
    std::optional<std::int64_t> out;
    if (s.step()) out = s.columnInt(0);
    s.reset();
    return out;
}

// Makes a player with a fixed id and ten times the starting medals. A row that already exists is
// ignored as a whole, so calling this at each start resets neither its password nor its balances.
void PlayerStore::seedReserved(std::int64_t id, const std::string& account, const std::string& pwdHash,
                               const std::string& nick, std::int64_t now) {
    auto db = pool_.lease();
    db->prepare(
          "INSERT OR IGNORE INTO players(id, account, pwd_hash, nick, medal, spin, gift, created_at) "
          "VALUES (?,?,?,?,?,0,0,?)")
        .bind(1, id)
        .bind(2, account)
        .bind(3, pwdHash)
        .bind(4, nick)
        .bind(5, newPlayerMedals_ * 10)
        .bind(6, now)
        .exec();
}

std::optional<Player> PlayerStore::get(std::int64_t id) {
    auto db = pool_.lease();
    // The assembled text is the same on each call, so the connection's statement cache finds it
    // again.
    Statement& s = db->prepare(std::string("SELECT ") + kPlayerColumns + " FROM players WHERE id=?");
    s.bind(1, id);
    std::optional<Player> out;
    if (s.step()) out = readPlayer(s);
    s.reset();
    return out;
}

void PlayerStore::setLoginKey(std::int64_t id, const std::string& key, const std::string& address, bool announce) {
    {
        auto db = pool_.lease();
        db->prepare("UPDATE players SET login_key=?, login_addr=? WHERE id=?").bind(1, key).bind(2, address).bind(3, id).exec();
    }
    // After the write: a reader that fetched the old key cannot overwrite this entry.
    keys_->set(id, key);
    // Every process (this one too) closes the player's game connections of the old key.
    if (announce) notices_->publish("key", std::to_string(id));
}

std::string PlayerStore::loginAddress(std::int64_t id) {
    auto db = pool_.lease();
    Statement& s = db->prepare("SELECT login_addr FROM players WHERE id=?");
    s.bind(1, id);
    std::string address = s.step() ? s.columnText(0) : std::string();
    s.reset();
    return address;
}

bool PlayerStore::keyMatches(std::int64_t id, const std::string& key) {
    if (key.empty()) return false;
    // Every game request checks the key: served from memory once read.
    std::uint64_t seen = 0;
    if (keys_->holds(id, key, seen)) return true;
    // Unknown, or not the one we know: another process may have issued it since.
    auto db = pool_.lease();
    Statement& s = db->prepare("SELECT login_key FROM players WHERE id=?");
    s.bind(1, id);
    if (!s.step()) {
        s.reset();
        return false;
    }
    std::string stored = s.columnText(0);
    s.reset();
    const bool match = stored == key;
    keys_->keep(id, std::move(stored), seen);  // unless a key was issued while we read
    return match;
}

void PlayerStore::forgetKeys() {
    keys_->dropAll();
    polls_->invalidateAll();
}

// False for a nickname a constraint refuses as well as for an unknown player; other errors are
// thrown on.
bool PlayerStore::setNick(std::int64_t id, const std::string& nick) {
    auto db = pool_.lease();
    Statement& s = db->prepare("UPDATE players SET nick=? WHERE id=?");
    try {
        s.bind(1, nick).bind(2, id).exec();
    } catch (const DbError& e) {
        s.reset();
        if (e.constraint()) return false;
        throw;
    }
    return db->changes() == 1;
}

void PlayerStore::setPicture(std::int64_t id) {
    auto db = pool_.lease();
    db->prepare("UPDATE players SET has_picture=1 WHERE id=?").bind(1, id).exec();
}

void PlayerStore::setScene(std::int64_t id, int background, int dayNight) {
    // Follows a spin on the game link: it joins the writer's batch instead of taking the write lock.
    writes_->run([&](Database& db) {
        db.prepare("UPDATE players SET background=?, day_night=? WHERE id=?").bind(1, background).bind(2, dayNight).bind(3, id).exec();
    });
}

// Overwrites all three balances with absolute values, unlike the relative updates elsewhere here,
// so a credit made between the caller's read and this write would be lost.
void PlayerStore::setBalances(std::int64_t id, std::int64_t spin, std::int64_t medal, std::int64_t gift) {
    auto db = pool_.lease();
    db->prepare("UPDATE players SET spin=?, medal=?, gift=? WHERE id=?").bind(1, spin).bind(2, medal).bind(3, gift).bind(4, id).exec();
}

void PlayerStore::queueMail(std::int64_t id, const std::string& address, const std::string& subject,
                            const std::string& body, std::int64_t now) {
    auto db = pool_.lease();
    db->prepare("INSERT INTO outbox(player_id, address, subject, body, created_at) VALUES (?,?,?,?,?)")
        .bind(1, id)
        .bind(2, address)
        .bind(3, subject)
        .bind(4, body)
        .bind(5, now)
        .exec();
}

// Runs a query with one parameter, the player id, and one number as its result; no row counts as
// 0. The text is the cache key of the prepared statement, so pass a fixed literal and not one with
// values built in.
int PlayerStore::countFor(const char* sql, std::int64_t id) {
    auto db = pool_.lease();
    Statement& s = db->prepare(sql);
    s.bind(1, id);
    int n = s.step() ? static_cast<int>(s.columnInt(0)) : 0;
    s.reset();
    return n;
}

int PlayerStore::outboxCount(std::int64_t id) { return countFor("SELECT COUNT(*) FROM outbox WHERE player_id=?", id); }

std::string PlayerStore::lastMailBody(std::int64_t id) {
    auto db = pool_.lease();
    // The highest id is the mail queued last.
    Statement& s = db->prepare("SELECT body FROM outbox WHERE player_id=? ORDER BY id DESC LIMIT 1");
    s.bind(1, id);
    std::string body = s.step() ? s.columnText(0) : std::string();
    s.reset();
    return body;
}

bool PlayerStore::dailyReward(std::int64_t id, const std::string& day, std::int64_t giftAmount, std::int64_t now) {
    const bool rewarded = writes_->run([&](Database& db) {
        db.prepare("UPDATE players SET daily_day=?1 WHERE id=?2 AND daily_day<>?1").bind(1, day).bind(2, id).exec();
        if (db.changes() != 1) return false;
        // The reward arrives in the gift box.
        db.prepare("INSERT INTO gifts(to_id, from_id, kind, amount, at) VALUES (?, 0, 'gcoin', ?, ?)")
            .bind(1, id)
            .bind(2, giftAmount)
            .bind(3, now)
            .exec();
        return true;
    });
    if (rewarded) pollCountsChanged(id);
    return rewarded;
}

std::optional<PlayerStore::Balances> PlayerStore::giftToCredit(std::int64_t id, std::int64_t amount) {
    // A negative amount would satisfy the balance test and run the exchange backwards, turning
    // medals into gift.
    if (amount <= 0) return std::nullopt;
    return writes_->run([&](Database& db) -> std::optional<Balances> {
        // One G-Coin buys one C-Coin.
        Statement& up = db.prepare(
            "UPDATE players SET gift = gift - ?1, medal = medal + ?1 WHERE id=?2 AND gift >= ?1 RETURNING medal, gift");
        up.bind(1, amount).bind(2, id);
        std::optional<Balances> b;
        if (up.step()) b = Balances{up.columnInt(0), up.columnInt(1)};
        up.reset();
        return b;
    });
}

// Takes gift inside the caller's transaction and returns what is left, or nothing when the balance
// is too small or the player is unknown. An amount of 0 is allowed and just reads the balance; a
// negative one would add gift and is refused.
std::optional<std::int64_t> PlayerStore::debitGift(Database& db, std::int64_t id, std::int64_t amount) {
    if (amount < 0) return std::nullopt;
    Statement& up = db.prepare("UPDATE players SET gift = gift - ?1 WHERE id = ?2 AND gift >= ?1 RETURNING gift");
    up.bind(1, amount).bind(2, id);
    std::optional<std::int64_t> gift;
    if (up.step()) gift = up.columnInt(0);
    up.reset();
    return gift;
}

// Adds to both balances within the caller's transaction. The signs are not checked, and an unknown
// player gives {0, 0} without an error.
PlayerStore::Balances PlayerStore::credit(Database& db, std::int64_t id, std::int64_t medal, std::int64_t gift) {
    Statement& up = db.prepare("UPDATE players SET medal = medal + ?1, gift = gift + ?2 WHERE id = ?3 RETURNING medal, gift");
    up.bind(1, medal).bind(2, gift).bind(3, id);
    Balances b{0, 0};
    if (up.step()) b = Balances{up.columnInt(0), up.columnInt(1)};
    up.reset();
    return b;
}

// Accepts the kind as its stored text. An unknown text throws before anything is written, which
// leaves the caller's transaction to be abandoned as a whole.
void PlayerStore::deliverGift(Database& db, std::int64_t to, std::int64_t from, const std::string& kind,
                              std::int64_t amount, std::int64_t now) {
    auto known = giftKindOf(kind);
    if (!known) throw DbError("unknown gift kind '" + kind + "'");
    GiftDelivery gift;
    gift.to = to;
    gift.from = from;
    gift.kind = *known;
    gift.amount = amount;
    deliverGift(db, gift, now);
}

void PlayerStore::recordAchievement(std::int64_t id, const std::string& avkey, std::int64_t now) {
    auto db = pool_.lease();
    // A repeated achievement is ignored, so the time of the first one stays.
    db->prepare("INSERT INTO achievements(player_id, avkey, at) VALUES (?,?,?) ON CONFLICT(player_id, avkey) DO NOTHING").bind(1, id).bind(2, avkey).bind(3, now).exec();
}

namespace {
// Read in both directions by the two functions below. The texts are stored in the gifts table, so
// changing one would leave existing rows with a kind that is no longer recognized.
constexpr std::pair<GiftKind, const char*> kGiftKinds[] = {
    {GiftKind::CREDIT, "ccoin"}, {GiftKind::GIFT, "gcoin"},           {GiftKind::SPIN, "spin"},
    {GiftKind::ITEM, "item"},    {GiftKind::RANDOM_BOX, "randombox"},
};
}  // namespace

// A kind without an entry in the table is written as "gcoin", so a new kind needs its line there
// first.
const char* PlayerStore::giftKindText(GiftKind kind) {
    for (const auto& [k, text] : kGiftKinds)
        if (k == kind) return text;
    return "gcoin";
}

std::optional<GiftKind> PlayerStore::giftKindOf(const std::string& text) {
    for (const auto& [k, t] : kGiftKinds)
        if (text == t) return k;
    return std::nullopt;
}

// Adds the gift to the receiver's box without touching a balance, as part of the caller's
// transaction. The id comes from RETURNING, so it belongs to this very insert.
std::int64_t PlayerStore::deliverGift(Database& db, const GiftDelivery& gift, std::int64_t now) {
    Statement& s = db.prepare(
        "INSERT INTO gifts(to_id, from_id, kind, amount, item_kind, item_code, item_count, at) "
        "VALUES (?,?,?,?,?,?,?,?) RETURNING id");
    s.bind(1, gift.to)
        .bind(2, gift.from)
        .bind(3, giftKindText(gift.kind))
        .bind(4, gift.amount)
        .bind(5, gift.itemKind)
        .bind(6, gift.itemCode)
        .bind(7, gift.count)
        .bind(8, now);
    if (!s.step()) throw DbError("gift delivery: no row id returned");
    const std::int64_t id = s.columnInt(0);
    s.reset();
    return id;
}

std::int64_t PlayerStore::deliverGift(const GiftDelivery& gift, std::int64_t now) {
    const std::int64_t delivered = writes_->run([&](Database& db) { return deliverGift(db, gift, now); });
    pollCountsChanged(gift.to);
    return delivered;
}

int PlayerStore::giftCount(std::int64_t id) { return countFor("SELECT COUNT(*) FROM gifts WHERE to_id=? AND taken=0", id); }

int PlayerStore::mailCount(std::int64_t id) { return countFor("SELECT COUNT(*) FROM mail WHERE to_id=? AND read=0", id); }

PlayerStore::PollCounts PlayerStore::pollCounts(std::int64_t id) {
    return polls_->get(id, [this](std::int64_t player) { return readPollCounts(player); });
}

void PlayerStore::pollCountsChanged(std::int64_t id) {
    polls_->invalidate(id);
    tellOthersPollChanged(std::to_string(id));
}

void PlayerStore::pollCountsChangedForAll() {
    polls_->invalidateAll();
    tellOthersPollChanged("*");
}

void PlayerStore::tellOthersPollChanged(const std::string& who) {
    // The write this follows has committed: a notice that cannot be sent must not turn its
    // answer into an error. The other processes then see the change within their age bound.
    try {
        notices_->publish("poll", who);
    } catch (const std::exception& e) {
        BW_LOG_WARN("counter notice for ", who, " not sent: ", e.what());
    }
}

PlayerStore::PollCounts PlayerStore::readPollCounts(std::int64_t id) {
    // One statement: one connection lease and one read transaction for the three figures.
    auto db = pool_.lease();
    Statement& s = db->prepare(
        "SELECT (SELECT COUNT(*) FROM mail WHERE to_id=? AND read=0), (SELECT COUNT(*) FROM gifts WHERE to_id=? AND taken=0), "
        "(SELECT COUNT(*) FROM (SELECT 1 FROM giveaway WHERE player_id=? AND draw_id=0 LIMIT 1) AS open_entry)");
    s.bind(1, id).bind(2, id).bind(3, id);
    PollCounts counts;
    if (s.step()) {
        counts.mail = static_cast<int>(s.columnInt(0));
        counts.gifts = static_cast<int>(s.columnInt(1));
        counts.giveawayWaiting = s.columnInt(2) > 0;
    }
    s.reset();
    return counts;
}

// Reads the pending row and keeps it locked until the transaction ends, so it has to be called
// inside one, before any balance is changed. Two changes of the same player then run one after the
// other, and the second sees what the first left.
Pending PlayerStore::lockPending(Database& db, std::int64_t id) {
    Pending p = readPending(db, id, true);
    if (p.stored) return p;
    // No row to lock yet: made first (a concurrent maker's row is waited for), then locked,
    // so two first changes of one player never both start from "nothing pending".
    db.prepare("INSERT OR IGNORE INTO pending(player_id, owner) VALUES (?, ?)").bind(1, id).bind(2, owner_).exec();
    // Read again and not assumed empty: if another connection made the row first, the insert was
    // ignored and that row's values and owner count.
    return readPending(db, id, true);
}

// An unlocked look at the row, good for display; a change must decide on what lockPending()
// returns.
Pending PlayerStore::pending(std::int64_t id) {
    auto db = pool_.lease();
    return readPending(*db, id);
}

// Takes the stake and records what the drop will pay, which finishDrop() credits later. Returns
// the medals left, or nothing when there are fewer than the stake.
std::optional<std::int64_t> PlayerStore::startDrop(std::int64_t id, std::int64_t stake, int belt, std::int64_t gift,
                                                   std::int64_t spin) {
    return writes_->run([&](Database& db) -> std::optional<std::int64_t> {
        // drop_belt is the marker of an open drop: 0 or more is a belt, -1 means none.
        const Pending before = lockPending(db, id);
        // A drop whose finish never came is credited before the next one replaces it.
        if (before.dropBelt >= 0)
            db.prepare("UPDATE players SET gift = gift + ?, spin = spin + ? WHERE id=?")
                .bind(1, before.dropGift)
                .bind(2, before.dropSpin)
                .bind(3, id)
                .exec();
        // The balance is tested in the update itself: with 80 medals and a stake of 100 no row
        // matches, and nothing is taken.
        Statement& up = db.prepare("UPDATE players SET medal = medal - ?1 WHERE id=?2 AND medal >= ?1 RETURNING medal");
        up.bind(1, stake).bind(2, id);
        std::optional<std::int64_t> medal;
        if (up.step()) medal = up.columnInt(0);
        up.reset();
        if (!medal) {
            // Short of medals: the old drop is settled and no new one is recorded.
            db.prepare("UPDATE pending SET drop_belt=-1, drop_gift=0, drop_spin=0 WHERE player_id=?").bind(1, id).exec();
            // Returned normally and not thrown, so the settlement of the old drop is kept.
            return std::nullopt;
        }
        db.prepare("UPDATE pending SET drop_belt=?, drop_gift=?, drop_spin=?, owner=? WHERE player_id=?")
            .bind(1, belt)
            .bind(2, gift)
            .bind(3, spin)
            .bind(4, owner_)
            .bind(5, id)
            .exec();
        return medal;
    });
}

// Pays the recorded drop and returns the new gift and spin balances. A second call finds drop_belt
// at -1 and returns nothing, so a repeated finish is not paid again.
std::optional<std::pair<std::int64_t, std::int64_t>> PlayerStore::finishDrop(std::int64_t id) {
    return writes_->run([&](Database& db) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
        Pending p = lockPending(db, id);
        if (p.dropBelt < 0) return std::nullopt;
        Statement& up = db.prepare("UPDATE players SET gift = gift + ?, spin = spin + ? WHERE id=? RETURNING gift, spin");
        up.bind(1, p.dropGift).bind(2, p.dropSpin).bind(3, id);
        std::pair<std::int64_t, std::int64_t> out{0, 0};
        if (up.step()) out = {up.columnInt(0), up.columnInt(1)};
        up.reset();
        // Cleared in the same transaction as the credit: apart, a failure between them would lose
        // the drop or pay it twice.
        db.prepare("UPDATE pending SET drop_belt=-1, drop_gift=0, drop_spin=0 WHERE player_id=?").bind(1, id).exec();
        return out;
    });
}

std::optional<PlayerStore::SpinBalances> PlayerStore::spin(std::int64_t id, std::int64_t cost, std::int64_t win, bool rich) {
    return writes_->run([&](Database& db) { return spin(db, id, cost, win, rich); });
}

std::optional<PlayerStore::SpinBalances> PlayerStore::spin(Database& db, std::int64_t id, std::int64_t cost,
                                                            std::int64_t win, bool rich) {
    if (db.backend() == Database::Backend::PostgreSQL)
        if (auto out = spinInOne(db, id, cost, win, rich)) return out;
    // The hottest write of the server: three statements in the writer's batch.
    const Pending before = lockPending(db, id);
    // Takes the cost and credits an untaken win of the last spin in one step: it is never lost.
    db.prepare("UPDATE players SET spin = spin - ?1, gift = gift + ?2 WHERE id=?3 AND spin >= ?1")
        .bind(1, cost)
        .bind(2, before.win)
        .bind(3, id)
        .exec();
    Credits now;
    if (db.changes() != 1 || !readCredits(db, id, now)) return std::nullopt;  // short of spin credits: nothing changed
    SpinBalances out{now.spin, now.gift, now.medal, before.win, before.rich};
    db.prepare(
          "INSERT INTO pending(player_id, win, rich, owner) VALUES (?1, ?2, ?3, ?4) ON CONFLICT(player_id) DO UPDATE "
          "SET win=excluded.win, rich=excluded.rich, wup_base=0, wup_count=0, owner=excluded.owner")
        .bind(1, id)
        .bind(2, win)
        .bind(3, rich ? 1 : 0)
        .bind(4, owner_)
        .exec();
    return out;
}

std::optional<std::int64_t> PlayerStore::giftWhenNothingOwed(Database& db, std::int64_t id) {
    // Only the connection holding the player changes its pending win, so the answer is current.
    Statement& s = db.prepare(
        "SELECT p.gift, COALESCE(q.win, 0) FROM players p LEFT JOIN pending q ON q.player_id = p.id WHERE p.id=?");
    s.bind(1, id);
    const bool found = s.step();
    const std::int64_t gift = found ? s.columnInt(0) : 0;
    const std::int64_t win = found ? s.columnInt(1) : 0;
    s.reset();
    if (win <= 0) return gift;
    return std::nullopt;
}

std::int64_t PlayerStore::take(std::int64_t id, const std::function<void(Database&, const Taken&)>& record,
                              bool winExpected, bool recordCycle) {
    if (!winExpected) {
        // Nothing to credit (the usual case after a losing spin): one read, no write.
        auto db = pool_.lease();
        if (auto gift = giftWhenNothingOwed(*db, id)) return *gift;
    }
    return writes_->run([&](Database& db) {
        const Taken t = take(db, id, recordCycle);
        if (record) record(db, t);
        return t.gift;
    });
}

std::optional<PlayerStore::SpinBalances> PlayerStore::spinInOne(Database& db, std::int64_t id, std::int64_t cost,
                                                                std::int64_t win, bool rich) {
    // One round trip: the pending row locked (the newest version, after a concurrent change
    // of it commits), the cost taken and the untaken win credited, the new win recorded.
    // The conditions of the two UPDATEs name no column another transaction may change: a
    // row the statement's snapshot shows failing such a condition would be skipped without
    // a look at its newest version. What they need of the row comes from `q`, read locked.
    Statement& s = db.prepare(
        "WITH q AS (SELECT win, rich FROM pending WHERE player_id = ?3 FOR UPDATE), "
        "u AS (UPDATE players SET spin = spin - ?1, gift = gift + (SELECT win FROM q) "
        "WHERE id = ?3 AND spin >= ?1 AND EXISTS (SELECT 1 FROM q) RETURNING spin, gift, medal), "
        "w AS (UPDATE pending SET win = ?2, rich = ?4, wup_base = 0, wup_count = 0, owner = ?5 "
        "WHERE player_id = ?3 AND EXISTS (SELECT 1 FROM u)) "
        "SELECT u.spin, u.gift, u.medal, q.win, q.rich FROM u, q");
    s.bind(1, cost).bind(2, win).bind(3, id).bind(4, rich ? 1 : 0).bind(5, owner_);
    std::optional<SpinBalances> out;
    if (s.step()) out = SpinBalances{s.columnInt(0), s.columnInt(1), s.columnInt(2), s.columnInt(3), s.columnInt(4) != 0};
    s.reset();
    return out;
}

namespace {

// The leading balances of a cycle row as the server writes it (see CycleHistory):
// {"after":{"key":integer,...}.
constexpr const char* kLeadingBalances = R"(^\{"after":\{"[a-z]+":-?[0-9]+(,"[a-z]+":-?[0-9]+)*\})";

// A take in one statement: the pending row locked, the win credited and cleared, the
// balances after returned. With `recordCycle` (a win was owed), also the take recorded in
// the player's newest cycle row: its amount taken, and the leading "after" object of its
// text replaced by the balances after; a row of another shape is left for the caller's
// record (the last column counts the rows changed here).
const std::string& takeStatement(bool recordCycle) {
    static const std::string credit =
        "WITH q AS (SELECT win FROM pending WHERE player_id = ?1 FOR UPDATE), "
        "u AS (UPDATE players SET gift = gift + GREATEST((SELECT win FROM q), 0) "
        "WHERE id = ?1 AND EXISTS (SELECT 1 FROM q) RETURNING gift, spin, medal), "
        "w AS (UPDATE pending SET win = 0, wup_base = 0, wup_count = 0 "
        "WHERE player_id = ?1 AND (SELECT win FROM q) <> 0 AND EXISTS (SELECT 1 FROM u)) ";
    static const std::string only = credit + "SELECT u.gift, u.spin, u.medal, q.win, 0 FROM u, q";
    static const std::string recorded =
        credit +
        ", h AS (UPDATE cycle_history c SET taken = q.win, detail = regexp_replace(c.detail, ?2, "
        R"('{"after":{"gift":' || u.gift || ',"medal":' || u.medal || ',"spin":' || u.spin || '}') )"
        "FROM q, u WHERE c.id = (SELECT id FROM cycle_history WHERE player_id = ?1 ORDER BY id DESC LIMIT 1) "
        "AND q.win > 0 AND c.detail ~ ?2 RETURNING 1) "
        "SELECT u.gift, u.spin, u.medal, q.win, (SELECT count(*) FROM h) FROM u, q";
    return recordCycle ? recorded : only;
}

}  // namespace

std::optional<PlayerStore::Taken> PlayerStore::takeInOne(Database& db, std::int64_t id, bool recordCycle) {
    Statement& s = db.prepare(takeStatement(recordCycle));
    s.bind(1, id);
    if (recordCycle) s.bind(2, std::string(kLeadingBalances));
    std::optional<Taken> out;
    if (s.step()) {
        out.emplace();
        out->gift = s.columnInt(0);
        out->spin = s.columnInt(1);
        out->medal = s.columnInt(2);
        out->paid = std::max<std::int64_t>(s.columnInt(3), 0);
        out->cycleRecorded = s.columnInt(4) > 0;
    }
    s.reset();
    return out;
}

PlayerStore::Taken PlayerStore::take(Database& db, std::int64_t id, bool recordCycle) {
    if (db.backend() == Database::Backend::PostgreSQL)
        if (auto out = takeInOne(db, id, recordCycle)) return *out;
    const Pending p = lockPending(db, id);
    Taken out;
    out.paid = std::max<std::int64_t>(p.win, 0);
    db.prepare("UPDATE players SET gift = gift + ? WHERE id=?").bind(1, out.paid).bind(2, id).exec();
    Credits now;
    if (db.changes() == 1 && readCredits(db, id, now)) {
        out.gift = now.gift;
        out.spin = now.spin;
        out.medal = now.medal;
    }
    if (p.win != 0) db.prepare("UPDATE pending SET win=0, wup_base=0, wup_count=0 WHERE player_id=?").bind(1, id).exec();
    return out;
}

// Plays one round of the gamble on the untaken win. The deal callback gets the number of right
// guesses so far and returns whether this one is right and the card shown. A wrong guess loses the
// win, a right one doubles it, and the fifth right one pays 50 times the first win at once.
PlayerStore::WupOutcome PlayerStore::doubleUp(std::int64_t id,
                                              const std::function<std::pair<bool, int>(int rightSoFar)>& deal) {
    return writes_->run([&](Database& db) {
        Pending p = lockPending(db, id);
        WupOutcome out;
        // Nothing to gamble with: the outcome stays not valid, and neither the callback nor the
        // card history is touched.
        if (p.win <= 0) return out;
        out.valid = true;
        const auto [right, card] = deal(p.wupCount);
        out.right = right;
        out.card = card;
        // The base is the win before the first guess, fixed at count 0 and carried along. A win of
        // 100 grows to 200, 400, 800 and 1600, and the fifth right guess pays 100 * 50 = 5000.
        std::int64_t base = p.wupCount == 0 ? p.win : p.wupBase;
        // The card history shown when the gamble opens: newest first, five cards.
        Statement& w = db.prepare("SELECT wup FROM players WHERE id=?");
        w.bind(1, id);
        std::string history = w.step() ? w.columnText(0) : std::string();
        w.reset();
        std::string next = std::to_string(card);
        int kept = 0;
        // Copies up to four older cards behind the new one and skips empty pieces: card 5 before
        // "7;3;12;9;1" gives "5;7;3;12;9". With an empty history the loop runs once, adds nothing
        // and leaves just the new card.
        for (std::size_t start = 0; start <= history.size() && kept < 4;) {
            std::size_t end = history.find(';', start);
            if (end == std::string::npos) end = history.size();
            if (end > start) {
                next += ';';
                next.append(history, start, end - start);
                ++kept;
            }
            start = end + 1;
        }
        db.prepare("UPDATE players SET wup=? WHERE id=?").bind(1, next).bind(2, id).exec();
        if (!right) {
            db.prepare("UPDATE pending SET win=0, wup_base=0, wup_count=0 WHERE player_id=?").bind(1, id).exec();
            out.win = 0;
        } else if (p.wupCount + 1 >= 5) {
            out.win = base * 50;
            // The prize is stored first because creditWin() takes its amount from the pending row,
            // then clears it.
            db.prepare("UPDATE pending SET win=?, wup_base=0, wup_count=0 WHERE player_id=?").bind(1, out.win).bind(2, id).exec();
            creditWin(db, id);
            out.taken = true;
        } else {
            out.win = p.win * 2;
            db.prepare("UPDATE pending SET win=?, wup_base=?, wup_count=? WHERE player_id=?")
                .bind(1, out.win)
                .bind(2, base)
                .bind(3, p.wupCount + 1)
                .bind(4, id)
                .exec();
        }
        // Read after the branches, so a prize just credited is already in the balance returned.
        out.gift = readGift(db, id);
        return out;
    });
}

namespace {

void insertCard(Database& db, std::int64_t id, int type, int number) {
    // A card the player already has raises its count. The table name before count is needed:
    // PostgreSQL finds the bare column ambiguous between the stored row and the excluded one.
    db.prepare(
          "INSERT INTO collection(player_id, type, number) VALUES (?,?,?) "
          "ON CONFLICT(player_id, type, number) DO UPDATE SET count = collection.count + 1")
        .bind(1, id)
        .bind(2, type)
        .bind(3, number)
        .exec();
}

}  // namespace

void PlayerStore::addCard(std::int64_t id, int type, int number) {
    writes_->run([&](Database& db) { insertCard(db, id, type, number); });
}

// Trades the rich flag of a spin for one card. Only the call that turns the flag from 1 to 0 adds
// a card, so a repeated request returns false and gives nothing.
bool PlayerStore::richCard(std::int64_t id, int type, int number) {
    return writes_->run([&](Database& db) {
        db.prepare("UPDATE pending SET rich=0 WHERE player_id=? AND rich=1").bind(1, id).exec();
        if (db.changes() != 1) return false;
        insertCard(db, id, type, number);
        return true;
    });
}

// Sums the copies, so three of one card count as 3. SUM over no rows is NULL, which COALESCE makes
// 0.
int PlayerStore::collectionCount(std::int64_t id) { return countFor("SELECT COALESCE(SUM(count),0) FROM collection WHERE player_id=?", id); }

bool PlayerStore::settleIfOwnedBy(std::int64_t id, const std::string& owner) {
    return writes_->run([&](Database& db) {
        // Another process's cycle: a row some connection holds is left to it (a live process
        // settling the same cycle, or playing it again), and the next round looks again.
        // Waiting instead would hold this writer's whole batch behind the other's.
        if (owner != owner_ && pool_.postgres()) {
            Statement& free = db.prepare("SELECT 1 FROM pending WHERE player_id=? FOR UPDATE SKIP LOCKED");
            free.bind(1, id);
            const bool mine = free.step();
            free.reset();
            if (!mine) return false;
        }
        Pending p = lockPending(db, id);
        // Another process holds the player now: its cycle is its own to settle.
        if (p.owner != owner && !p.owner.empty()) return false;
        if (p.dropBelt >= 0) {
            db.prepare("UPDATE players SET gift = gift + ?, spin = spin + ? WHERE id=?").bind(1, p.dropGift).bind(2, p.dropSpin).bind(3, id).exec();
            db.prepare("UPDATE pending SET drop_belt=-1, drop_gift=0, drop_spin=0 WHERE player_id=?").bind(1, id).exec();
        }
        if (p.win > 0) creditWin(db, id);
        // An ended process's cycle becomes this one's: a rich card still owed is drawn here,
        // and no other process settles the cycle again.
        if (owner != owner_) db.prepare("UPDATE pending SET owner=? WHERE player_id=?").bind(1, owner_).bind(2, id).exec();
        return true;
    });
}

bool PlayerStore::settle(std::int64_t id) { return settleIfOwnedBy(id, owner_); }

// Makes this process the owner of the player's cycle, so a settlement under the former owner's
// name is refused. A player without a pending row needs no claim, and a row already ours is not
// written again.
void PlayerStore::claimCycle(std::int64_t id) {
    writes_->run([&](Database& db) {
        db.prepare("UPDATE pending SET owner=? WHERE player_id=? AND owner<>?").bind(1, owner_).bind(2, id).bind(3, owner_).exec();
    });
}

std::vector<std::int64_t> PlayerStore::unsettledPlayers() {
    auto db = pool_.lease();
    // A cycle is open while it has a drop, an untaken win or an unused rich flag. The owner is not
    // looked at, so cycles that live processes are playing are listed too.
    Statement& s = db->prepare("SELECT player_id FROM pending WHERE drop_belt >= 0 OR win > 0 OR rich != 0");
    std::vector<std::int64_t> ids;
    while (s.step()) ids.push_back(s.columnInt(0));
    s.reset();
    return ids;
}

// Lists the open cycles whose owner no longer reports in. Each comes with the owner found, which
// settleIfOwnedBy() can compare again, since the player may be claimed between this read and the
// settlement.
std::vector<PlayerStore::OpenCycle> PlayerStore::orphanedCycles(std::int64_t now, std::int64_t leaseSeconds) {
    // SQLite: one process per file, so every other owner is a run that ended.
    const std::int64_t aliveSince = pool_.postgres() ? now - leaseSeconds : std::numeric_limits<std::int64_t>::max();
    auto db = pool_.lease();
    // On PostgreSQL with now 1000 and a lease of 30, owners seen at 970 or later count as alive.
    // On SQLite the limit is the largest number, so the inner list is in practice empty and each
    // owner but this process is treated as ended.
    Statement& s = db->prepare(
        "SELECT player_id, owner FROM pending WHERE (drop_belt >= 0 OR win > 0 OR rich != 0) AND owner <> ? AND "
        "owner NOT IN (SELECT id FROM server_processes WHERE seen_at >= ?)");
    s.bind(1, owner_).bind(2, aliveSince);
    std::vector<OpenCycle> out;
    while (s.step()) out.push_back(OpenCycle{s.columnInt(0), s.columnText(1)});
    s.reset();
    return out;
}

// Records that this process is alive and which game hosts it serves. It has to be repeated well
// within the lease time: once seen_at is older, other processes treat its open cycles as orphaned.
void PlayerStore::heartbeat(std::int64_t now, const std::string& gameHosts) {
    auto db = pool_.lease();
    db->prepare(
          "INSERT INTO server_processes(id, seen_at, game_hosts) VALUES (?1, ?2, ?3) ON CONFLICT(id) DO UPDATE SET "
          "seen_at=excluded.seen_at, game_hosts=excluded.game_hosts")
        .bind(1, owner_)
        .bind(2, now)
        .bind(3, gameHosts)
        .exec();
}

// With the row gone, others on PostgreSQL see this process as ended at once instead of after the
// lease, so its open cycles may be settled from then on.
void PlayerStore::leaveCluster() {
    auto db = pool_.lease();
    db->prepare("DELETE FROM server_processes WHERE id=?").bind(1, owner_).exec();
}

// Returns the host text of each process seen within the lease, this one included if it has
// reported. Sorting by id gives the same order to every caller as long as the processes stay the
// same.
std::vector<std::string> PlayerStore::liveGameHosts(std::int64_t now, std::int64_t leaseSeconds) {
    auto db = pool_.lease();
    Statement& s = db->prepare("SELECT game_hosts FROM server_processes WHERE seen_at >= ? ORDER BY id");
    s.bind(1, now - leaseSeconds);
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.columnText(0));
    s.reset();
    return out;
}

}  // namespace server
