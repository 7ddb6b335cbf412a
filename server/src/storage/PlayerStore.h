#pragma once
// Players and their balances. Every operation that changes a balance is atomic (its own
// savepoint in a group-committed transaction on the writer connection, see WriteQueue) and
// returns only once committed, so concurrent requests for one player neither lose nor
// double an update, and no answer reports a change that is not stored.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/DatabasePool.h"
#include "storage/PollCache.h"

namespace server {

struct Player {
    std::int64_t id = 0;
    std::string account;
    std::string email;
    std::string googleId;
    std::string nick;
    std::string loginKey;
    std::int64_t spin = 0;
    std::int64_t medal = 0;
    std::int64_t gift = 0;
    int adsCount = 0;
    std::string adsDay;
    std::int64_t chargeAt = 0;
    std::string dailyDay;
    int spinFree = 0;
    std::string spinFreeDay;
    int dailySpin = 0;
    std::string dailySpinDay;  // day the free daily spin was taken
    int spinAdsUsed = 0;       // advert spins spun on spinFreeDay
    int sendGCoin = 0;
    int badge = -1;
    std::string wup;
    int background = 0;
    int dayNight = 0;
    bool hasPicture = false;
};

// What the machine owes a player between a request and its settlement.
struct Pending {
    int dropBelt = -1;
    std::int64_t dropGift = 0;
    std::int64_t dropSpin = 0;
    std::int64_t win = 0;
    std::int64_t wupBase = 0;
    int wupCount = 0;
    bool rich = false;
    std::string owner;  // the server process holding the player's cycle ('' before any)
    bool stored = false;  // the row exists
};

enum class JoinResult { OK, TAKEN };

class ClusterNotices;
// What a gift row holds; the values are the gift box's "gtype".
enum class GiftKind { CREDIT = 0, GIFT = 1, SPIN = 2, ITEM = 3, RANDOM_BOX = 4 };

// One gift for a player's gift box. `from` is the sender's id: 0 for the game itself (daily
// rewards, prizes), -1 for a bought pack. `amount` is the coins or spins of a coin or spin
// gift; an item gift names `itemKind` (0 fish, 1 background, 2 prop, 3 badge) and
// `itemCode` (the item's catalogue key); `count` is how many items or random boxes.
struct GiftDelivery {
    std::int64_t to = 0;
    std::int64_t from = 0;
    GiftKind kind = GiftKind::GIFT;
    std::int64_t amount = 0;
    int itemKind = 0;
    int itemCode = 0;
    int count = 1;
};

class LoginKeys;
class WriteQueue;

class PlayerStore {
public:
    // How long another process's change of a player's counters can stay unseen by the
    // counter poll here when its notice is lost (or the database carries none).
    static constexpr std::int64_t kPollCountsMaxAgeMs = 1000;

    // `pollCountsMaxAgeMs`: how long the counter poll's counts are kept in memory at most.
    // `maxBatch`: operations one write batch takes at most; 0: the backend's (PlayerStore.cpp).
    explicit PlayerStore(DatabasePool& pool, std::int64_t newPlayerMedals = 10000,
                         std::int64_t pollCountsMaxAgeMs = kPollCountsMaxAgeMs, std::size_t maxBatch = 0);
    ~PlayerStore();
    PlayerStore(const PlayerStore&) = delete;
    PlayerStore& operator=(const PlayerStore&) = delete;

    // Accounts.
    std::optional<std::int64_t> createAccount(const std::string& account, const std::string& pwdHash,
                                              const std::string& email, std::int64_t now);
    // (id, stored hash) for a sign-in id.
    std::optional<std::pair<std::int64_t, std::string>> findAccount(const std::string& account);
    std::optional<std::string> passwordHashOf(std::int64_t id);
    bool setPasswordHash(std::int64_t id, const std::string& pwdHash);
    // A reset's temporary password, usable until `until` beside the old one.
    void setTempPassword(std::int64_t id, const std::string& tempHash, std::int64_t until);
    // (hash, valid until) of the temporary password, if any.
    std::optional<std::pair<std::string, std::int64_t>> tempPasswordOf(std::int64_t id);
    std::optional<std::int64_t> idForAccountEmail(const std::string& account, const std::string& email);
    // The player of a games-service identity, created on first sign-in.
    std::int64_t playerForGoogle(const std::string& googleId, const std::string& name, std::int64_t now);
    std::optional<std::int64_t> findGoogle(const std::string& googleId);
    // Reserved ids 1..3: staff and demo accounts with the given sign-in and password hash.
    void seedReserved(std::int64_t id, const std::string& account, const std::string& pwdHash, const std::string& nick,
                      std::int64_t now);

    std::optional<Player> get(std::int64_t id);
    // Installs a login key issued to a client at `address` (its IP address, "" when unknown).
    // `announce`: a new key, so every process closes the player's game connections of the
    // old one (false when only the address changes).
    void setLoginKey(std::int64_t id, const std::string& key, const std::string& address = "", bool announce = true);
    // The address the current login key was issued to ("" when none).
    std::string loginAddress(std::int64_t id);
    bool keyMatches(std::int64_t id, const std::string& key);
    // Drops the keys (and the counter poll's counts) held in memory, as a notice from another
    // process does for one player: the next check reads the database (for a database put
    // back from outside).
    void forgetKeys();
    // false when another player holds the nickname.
    bool setNick(std::int64_t id, const std::string& nick);
    void setPicture(std::int64_t id);
    void setScene(std::int64_t id, int background, int dayNight);
    // Staff tool: sets the three balances at once.
    void setBalances(std::int64_t id, std::int64_t spin, std::int64_t medal, std::int64_t gift);

    // Outbox for mail the server would send (temporary passwords).
    void queueMail(std::int64_t id, const std::string& address, const std::string& subject, const std::string& body,
                   std::int64_t now);
    int outboxCount(std::int64_t id);
    std::string lastMailBody(std::int64_t id);

    // Lobby rewards. Each returns nullopt when the rule refuses.
    bool dailyReward(std::int64_t id, const std::string& day, std::int64_t giftAmount, std::int64_t now);
    struct Balances {
        std::int64_t medal;
        std::int64_t gift;
    };
    std::optional<Balances> giftToCredit(std::int64_t id, std::int64_t amount);

    // Balance steps shared by the lobby features, for operations already running on the
    // writer (inside writes().run), so a debit and what it pays for commit together.
    // Takes `amount` G-Coin only when the player holds it; the new G-Coin, nullopt when short.
    static std::optional<std::int64_t> debitGift(Database& db, std::int64_t id, std::int64_t amount);
    // Adds to the C-Coin and the G-Coin (either may be 0); the new totals.
    static Balances credit(Database& db, std::int64_t id, std::int64_t medal, std::int64_t gift);
    // Puts a coin or spin gift of `kind` ("gcoin", "ccoin", "spin") into the player's gift box,
    // inside the caller's write; throws DbError for a kind no gift has.
    static void deliverGift(Database& db, std::int64_t to, std::int64_t from, const std::string& kind,
                            std::int64_t amount, std::int64_t now);
    void recordAchievement(std::int64_t id, const std::string& avkey, std::int64_t now);
    int giftCount(std::int64_t id);
    // Gift delivery. The first form adds the row inside the caller's write (a WriteQueue::run
    // body, so the gift commits together with the debit or the prize that pays for it); the
    // second runs it in a write of its own. Both return the new gift's id.
    static std::int64_t deliverGift(Database& db, const GiftDelivery& gift, std::int64_t now);
    std::int64_t deliverGift(const GiftDelivery& gift, std::int64_t now);
    // Stored text of a gift kind ("ccoin", "gcoin", "spin", "item", "randombox") and back;
    // nullopt for a text no kind has.
    static const char* giftKindText(GiftKind kind);
    static std::optional<GiftKind> giftKindOf(const std::string& text);
    int mailCount(std::int64_t id);
    // The lobby's counter poll: unread mail, untaken gifts, and whether the player holds a
    // giveaway entry not drawn yet. Served from memory (see PollCache) and read in one
    // statement on a miss.
    using PollCounts = server::PollCounts;
    PollCounts pollCounts(std::int64_t id);
    // Every write that changes a player's mail, gifts or giveaway entries calls this once it
    // has committed (after its writes().run returns), so the player's next poll reads them
    // again here and in every other process sharing the database.
    void pollCountsChanged(std::int64_t id);
    // The same for a write that changed the counts of players not known one by one.
    void pollCountsChangedForAll();

    // Machine. Each runs in one transaction.
    Pending pending(std::int64_t id);
    // Takes the stake from the medals and records the belt prize; nullopt when short.
    std::optional<std::int64_t> startDrop(std::int64_t id, std::int64_t stake, int belt, std::int64_t gift,
                                          std::int64_t spin);
    // Credits the pending belt prize; nullopt without one. Returns (gift, spin).
    std::optional<std::pair<std::int64_t, std::int64_t>> finishDrop(std::int64_t id);
    // Takes the spin cost; settles any untaken win first.
    struct SpinBalances {
        std::int64_t spin = 0;
        std::int64_t gift = 0;
        std::int64_t medal = 0;
        std::int64_t settled = 0;    // the last spin's untaken win, credited by this one
        bool unclaimedRich = false;  // the last spin's rich card was never asked for
    };
    std::optional<SpinBalances> spin(std::int64_t id, std::int64_t cost, std::int64_t win, bool rich);
    // The same change inside the caller's writer operation (`db` as WriteQueue::run gives it),
    // so a record of the spin can commit with it.
    std::optional<SpinBalances> spin(Database& db, std::int64_t id, std::int64_t cost, std::int64_t win, bool rich);
    // Records a collection card without a rich flag (a card owed from an earlier spin).
    void addCard(std::int64_t id, int type, int number);
    // Credits the pending win to the G-Coin; returns the new G-Coin total. With a win owed,
    // `record` (when given) runs in the same writer operation after the credit.
    struct Taken {
        std::int64_t spin = 0;
        std::int64_t medal = 0;
        std::int64_t gift = 0;
        std::int64_t paid = 0;  // the win credited
        // The same statement already set the newest cycle_history row's amount taken and
        // balances after (PostgreSQL, asked for, the row as the server writes it).
        bool cycleRecorded = false;
    };
    // `winExpected` (the caller saw the last spin win): straight to the credit, without the
    // read that spares a write when nothing is owed. `recordCycle`: on PostgreSQL the credit's
    // statement also records the take in the player's newest cycle row (see Taken).
    std::int64_t take(std::int64_t id, const std::function<void(Database&, const Taken&)>& record = {},
                      bool winExpected = false, bool recordCycle = false);
    // Its two parts: the read it starts with (the G-Coin total when no win is owed, so
    // nothing is written; nullopt when one is), and the credit inside the caller's writer
    // operation.
    static std::optional<std::int64_t> giftWhenNothingOwed(Database& db, std::int64_t id);
    Taken take(Database& db, std::int64_t id, bool recordCycle = false);
    // A double-up call: right doubles, the fifth right call pays 50x the stake and takes it.
    struct WupOutcome {
        bool valid = false;   // there was a win to gamble
        bool taken = false;   // the fifth right call settled the win
        bool right = false;   // the call was right
        int card = 0;         // the card dealt
        std::int64_t win = 0;
        std::int64_t gift = 0;
    };
    // `deal(rightSoFar)` answers (right, card) for the call, given the right calls already
    // made; it runs inside the operation, so concurrent calls each see the state they change.
    WupOutcome doubleUp(std::int64_t id, const std::function<std::pair<bool, int>(int rightSoFar)>& deal);
    // Consumes the rich flag and records a collection card; false without a flag.
    bool richCard(std::int64_t id, int type, int number);
    int collectionCount(std::int64_t id);
    // Credits any granted drop and any untaken win (a connection ended mid-cycle), unless
    // another process took the player's cycle over meanwhile; false then.
    bool settle(std::int64_t id);
    // The same for a cycle of `owner`, a process that ended. On PostgreSQL a player whose row
    // another connection holds is left alone (false) rather than waited for.
    bool settleIfOwnedBy(std::int64_t id, const std::string& owner);
    // This process holds the player's game connection now: its open cycle is ours to settle.
    void claimCycle(std::int64_t id);
    // Players with a granted drop, an untaken win or an unasked rich card on record.
    std::vector<std::int64_t> unsettledPlayers();

    // Several processes on one database. Each is named by owner() and beats its heartbeat;
    // one not heard of for `leaseSeconds` has ended, and its open cycles are anyone's to settle.
    const std::string& owner() const { return owner_; }
    void heartbeat(std::int64_t now, const std::string& gameHosts);
    void leaveCluster();
    struct OpenCycle {
        std::int64_t player;
        std::string owner;
    };
    std::vector<OpenCycle> orphanedCycles(std::int64_t now, std::int64_t leaseSeconds);
    // The game listeners ("host:port;host:port") of every live process, this one included.
    std::vector<std::string> liveGameHosts(std::int64_t now, std::int64_t leaseSeconds);
    ClusterNotices& notices() { return *notices_; }

    DatabasePool& pool() { return pool_; }
    // The group-commit queue the balance writes go through.
    WriteQueue& writes() { return *writes_; }

private:
    // The single integer a one-parameter query (`?` = the player id) yields; 0 when none.
    int countFor(const char* sql, std::int64_t id);
    PollCounts readPollCounts(std::int64_t id);
    void tellOthersPollChanged(const std::string& who);
    // The player's pending row, locked until the caller's change commits (made when missing).
    Pending lockPending(Database& db, std::int64_t id);
    // PostgreSQL: spin() and take() as one statement each, the pending row locked first as
    // lockPending locks it. Nothing when the player has no pending row or too few credits
    // (nothing changed then): the caller takes the general way.
    std::optional<SpinBalances> spinInOne(Database& db, std::int64_t id, std::int64_t cost, std::int64_t win, bool rich);
    static std::optional<Taken> takeInOne(Database& db, std::int64_t id, bool recordCycle);

    DatabasePool& pool_;
    std::int64_t newPlayerMedals_;
    std::string owner_;
    std::unique_ptr<WriteQueue> writes_;
    std::unique_ptr<ClusterNotices> notices_;
    std::uint64_t keyNotice_ = 0;
    std::uint64_t pollNotice_ = 0;
    std::unique_ptr<PollCache> polls_;
    // Login keys already read, kept current by setLoginKey (the only writer of the column)
    // and the "key" notices of the other processes.
    std::unique_ptr<LoginKeys> keys_;
};

}  // namespace server
